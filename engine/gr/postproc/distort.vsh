; Distortion: the grid's vertices move in waves; texture coordinates stay
; those of the undisplaced position (as composite.vsh). With p = (x, y) -
; 1/2, r = |p|, u = sqrt2 (p.x + p.y), v = sqrt2 (p.y - p.x) and
; DistortAFT = (A, F, T):
;   offset = A sin(r F + T) p / r + sqrt2 A sin(u F + T) (1, 1)
;          + A sin(v F + T) (-sqrt2, sqrt2),
; faded toward the screen's edges by e = min(10 dx, 1) min(10 dy, 1) (e
; below 0.001 is 0), and the vertex moves by offset e / 3.
; Sines: each angle is brought into [-pi, pi) and the odd series to the
; 11th power is summed (error below 5e-5).
vs_1_1
dcl_position v0
const ScreenDimsInv c8
const DistortAFT c9
def c0, 2, -2, -1, 1
def c1, 0, 1, 0.5, 0.125
def c2, 1.41421356, -1.41421356, 0.159154943, 6.28318531
def c3, 3.14159265, 10, 0.001, 0.333333333
def c4, -0.166666667, 0.00833333333, -0.000198412698, 0.00000275573192
def c5, -0.0000000250521084, 0.00000001, 0, 0
; p, 1/r and r
add r0.xy, v0.xy, -c1.z
mul r1.xy, r0.xy, r0.xy
add r1.x, r1.x, r1.y
max r1.x, r1.x, c5.y
rsq r1.y, r1.x
mul r1.x, r1.x, r1.y
; the three angles (r, u, v) F + T, as turns shifted by half a turn
add r2.x, r0.x, r0.y
sub r2.y, r0.y, r0.x
mul r2.xy, r2.xy, c2.x
mov r3.x, r1.x
mov r3.yz, r2.xxyy
mov r4, c9
mad r3.xyz, r3.xyz, r4.y, r4.z
mul r3.xyz, r3.xyz, c2.z
add r3.xyz, r3.xyz, c1.z
frc r5.xy, r3.xy
frc r6.xy, r3.zz
mov r5.z, r6.x
mul r5.xyz, r5.xyz, c2.w
add r5.xyz, r5.xyz, -c3.x
; sin(y) = y (1 + y2 (c4.x + y2 (c4.y + y2 (c4.z + y2 (c4.w + y2 c5.x)))))
mul r6.xyz, r5.xyz, r5.xyz
mov r7.xyz, c5.x
mad r7.xyz, r7.xyz, r6.xyz, c4.w
mad r7.xyz, r7.xyz, r6.xyz, c4.z
mad r7.xyz, r7.xyz, r6.xyz, c4.y
mad r7.xyz, r7.xyz, r6.xyz, c4.x
mad r7.xyz, r7.xyz, r6.xyz, c1.y
mul r7.xyz, r7.xyz, r5.xyz
mul r7.xyz, r7.xyz, r4.x
; the offset
mul r8.xy, r0.xy, r1.y
mul r8.xy, r8.xy, r7.x
mad r8.xy, r7.y, c2.x, r8.xy
mad r8.xy, r7.z, c2.yx, r8.xy
; the edge fade
add r9.xy, c1.y, -v0.xy
min r9.xy, r9.xy, v0.xy
mul r9.xy, r9.xy, c3.y
min r9.xy, r9.xy, c1.y
mul r9.x, r9.x, r9.y
sge r9.y, r9.x, c3.z
mul r9.x, r9.x, r9.y
mul r9.x, r9.x, c3.w
mad r10.xy, r8.xy, r9.x, v0.xy
mad oPos.xy, r10.xy, c0.xy, c0.zw
mov oPos.zw, c1.xy
mov r11, c8
mad oT0.xy, r11.xy, c1.z, v0.xy
mad oT1.xy, r11.xy, c1.w, v0.xy
