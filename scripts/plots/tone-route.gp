# Where the tone sat, buffer by buffer, as the simulated mixer recorded it:
# time across, the mixer's input strips down, one bar per stretch of buffers
# on one strip, and a dashed line at each click labelled with its strip.
#
# gnuplot -e "route='R'; clicks='C'; strips=N; striptics='(\"P.IN1\" 0, ...)'; output='O'" tone-route.gp
#   R: start-seconds end-seconds strip-row, one line per stretch
#   C: seconds strip-label, one line per click that moved the tone

set terminal pngcairo size 900,300 font "Liberation Sans,10"
set output output
set title "Where the tone sat: the simulated mixer's record, buffer by buffer"
set xlabel "stream time (s)"
set xrange [0:*]
set autoscale xfixmax
set yrange [strips - 0.5 : -1.1]
eval "set ytics " . striptics
set ytics nomirror scale 0
set xtics nomirror
set grid xtics lc rgb "#dddddd"
set key off
set border 3
set style fill solid 1.0 noborder

plot route using (($1 + $2) / 2):3:(($2 - $1) / 2):(0.3) with boxxyerror lc rgb "#0a7896", \
     clicks using 1:(-0.6):(0):(strips + 0.1) with vectors nohead dt 2 lc rgb "#555555", \
     clicks using 1:(-0.85):2 with labels font ",9" tc rgb "#333333"
