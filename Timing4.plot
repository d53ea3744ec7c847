set output 'Timing4.svg
set terminal svg
set multiplot
set grid
set title "Clients scheduling latency"
set xlabel "audio cycles"
set ylabel "usec"
plot "/tmp/diapason-sound-ugHrtg/profiler.log" using 9 title "parec/38" with lines
unset multiplot
unset output
