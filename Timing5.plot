set output 'Timing5.svg
set terminal svg
set multiplot
set grid
set title "Clients duration"
set xlabel "audio cycles"
set ylabel "usec"
plot "/tmp/diapason-sound-0wQWMC/profiler.log" using 10 title "parec/41" with lines
unset multiplot
unset output
