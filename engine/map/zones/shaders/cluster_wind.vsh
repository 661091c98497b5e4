; A swaying ground-cover cluster (material data): as cluster_still.vsh,
; with every vertex moved in x and y by its sway weight w (y of coordinate
; set 1) times d, for each of x and y with p the sway phase input (set 2)
; and znAfs = (amplitude, rate, -, phase):
;   a = znAfs.y p + znAfs.w; t = frac(a / 2pi + 1/4); theta = 2pi t - pi
;   d = znAfs.x cos(theta), cos by its polynomial in q = theta^2
; (cos theta equals sin a). The light coordinates and the haze use the
; moved position.
vs_1_1
dcl_position v0
dcl_texcoord v7
dcl_texcoord1 v8
dcl_texcoord2 v9
const grWorldViewProj c0 4
const grWorldView c4 3
const grTexTrans0 c7 2
const grHazeHeight c9
const grHazeParams c10
const znAfs c11
def c12, 0.15915494, 0.25, 6.2831855, -3.1415927
def c13, -2.5239851e-7, 2.4760900e-5, -1.3888397e-3, 4.1666642e-2
def c14, 1, -0.5, 0, 0
mad r2.xy, v9, c11.y, c11.w
mad r2.xy, r2, c12.x, c12.y
frc r2.xy, r2
mad r2.xy, r2, c12.z, c12.w
mul r3.xy, r2, r2
mad r4.xy, r3, c13.x, c13.y
mad r4.xy, r4, r3, c13.z
mad r4.xy, r4, r3, c13.w
mad r4.xy, r4, r3, c14.y
mad r4.xy, r4, r3, c14.x
mul r4.xy, r4, c11.x
mov r5, v0
mad r5.xy, r4, v8.y, v0
mov r5.w, c14.x
dp4 oPos.x, r5, c0
dp4 oPos.y, r5, c1
dp4 oPos.z, r5, c2
dp4 oPos.w, r5, c3
dp4 r0.x, r5, c4
dp4 r0.y, r5, c5
dp4 r0.z, r5, c6
mov r0.w, c14.x
dp4 oT0.x, r0, c7
dp4 oT0.y, r0, c8
mov oT1.xy, v7
mov r6, c9
mad r1.x, -r0.z, r6.y, c14.x
mad r1.y, -r0.z, c10.z, c10.w
mad r1.z, -r5.z, c9.z, c9.w
min r1.y, r1.y, r1.z
max oFog, r1.x, r1.y
