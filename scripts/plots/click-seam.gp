# One click up close, as the simulated mixer recorded it: the first channel of
# the pair that had the tone and of the pair that gets it, a few milliseconds
# either side of the buffer boundary at which the click took effect. Samples
# that are exactly the mixer's reference tone are drawn as a line, the strip's
# own input passing through as grey points, the reference tone dotted.
#
# gnuplot -e "seams='S'; oldtitle='...'; newtitle='...'; output='O'" click-seam.gp
#   S: seams.txt of the simulated mixer; its first block is drawn:
#      ms old new tone old-is-tone new-is-tone

set terminal pngcairo size 1000,480 font "Liberation Sans,10"
set output output
set xrange [-5:5]
set yrange [-1:1]
set ytics 0.5
set grid xtics ytics lc rgb "#e4e4e4"
set key outside right top vertical font ",9" samplen 2
set arrow 1 from 0, graph 0 to 0, graph 1 nohead dt 2 lc rgb "#555555"

set multiplot layout 2,1 title "The click's seam: the tone leaves one pair and enters the next at one buffer boundary"

set title oldtitle
set format x ""
plot seams index 0 using 1:($5 == 1 ? $2 : NaN) with linespoints pt 7 ps 0.35 lw 1.5 lc rgb "#0a7896" title "tone", \
     seams index 0 using 1:($5 == 1 ? NaN : $2) with points pt 7 ps 0.25 lc rgb "#9a9a9a" title "the strip's own input", \
     seams index 0 using 1:4 with lines dt 3 lc rgb "#000000" title "reference tone"

set title newtitle
set format x "%g"
set xlabel "milliseconds from the first sample of the buffer after the click"
plot seams index 0 using 1:($6 == 1 ? $3 : NaN) with linespoints pt 7 ps 0.35 lw 1.5 lc rgb "#0a7896" title "tone", \
     seams index 0 using 1:($6 == 1 ? NaN : $3) with points pt 7 ps 0.25 lc rgb "#9a9a9a" title "the strip's own input", \
     seams index 0 using 1:4 with lines dt 3 lc rgb "#000000" title "reference tone"

unset multiplot
