; header (x)
$H
G20
M3 S1
G1 X1 Y1 R2
