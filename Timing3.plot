set output 'Timing3.svg
set terminal svg
set multiplot
set grid
set title "Clients end date"
set xlabel "audio cycles"
set ylabel "usec"
plot "/tmp/diapason-sound-0wQWMC/profiler.log" using 1 title "Audio period" with lines, "/tmp/diapason-sound-0wQWMC/profiler.log" using 8 title "parec/41" with lines
unset multiplot
unset output
