# The performance page's plot of a question's layout against the subject's
# size (scripts/bench.sh layout writes the data and runs this):
#   gnuplot -e "data='layout-sizes.dat'; out='docs/layout-sizes.svg'" scripts/layoutplot.gp
# Columns of the data: questions, the scan's ms and ours in ms per question.
set terminal svg size 720,420 dynamic font "sans,12"
set output out
set title "Laying out a question (per question of a 30-question exercise)"
set xlabel "questions in the subject"
set ylabel "ms per question"
set logscale xy
set format x "%.0s%c"
set format y "%g"
set grid xtics ytics mxtics mytics
set key top left
set xrange [7000:1400000]
plot data using 1:2 with linespoints lw 2 pt 7 title "before: the layout's statement scans the subject", \
     data using 1:3 with linespoints lw 2 pt 5 title "after: the row read by row id", \
     1 with lines dt 2 lw 2 lc rgb "#cc0000" title "target: 1 ms"
