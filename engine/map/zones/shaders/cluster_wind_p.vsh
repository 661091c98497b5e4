; A swaying ground-cover cluster (program material), with the sway of
; cluster_wind.vsh reading its coefficients from znConst1 = (2pi, -pi, 1,
; -0.5), znConst2 (the polynomial's higher terms) and znConst3 = (1/2pi,
; 1/4, -, -). Z = grZhot: the moved position is (x + w dx, y + w dy,
; z + w Z.x, Z.z), placed by the view-projection rows; the light
; coordinates come from the unmoved vertex (fourth component Z.z) through
; the view rows and the texture transform's first two rows. No haze.
; Registers follow the cluster programs' constant list (c0 to c2 are the
; pixel program's).
vs_1_1
dcl_position v0
dcl_texcoord v7
dcl_texcoord1 v8
dcl_texcoord2 v9
const znAfs c3
const znConst3 c4
const znConst1 c5
const znConst2 c6
const grZhot c7
const grViewProjT0 c8
const grViewProjT1 c9
const grViewProjT2 c10
const grViewProjT3 c11
const grWorldViewT0 c12
const grWorldViewT1 c13
const grWorldViewT2 c14
const grTexTrans0T0 c15
const grTexTrans0T1 c16
mad r2.xy, v9, c3.y, c3.w
mad r2.xy, r2, c4.x, c4.y
frc r2.xy, r2
mad r2.xy, r2, c5.x, c5.y
mul r3.xy, r2, r2
mad r4.xy, r3, c6.x, c6.y
mad r4.xy, r4, r3, c6.z
mad r4.xy, r4, r3, c6.w
mad r4.xy, r4, r3, c5.w
mad r4.xy, r4, r3, c5.z
mul r4.xy, r4, c3.x
mov r5, v0
mad r5.xy, r4, v8.y, v0
mad r5.z, v8.y, c7.x, v0.z
mov r5.w, c7.z
dp4 oPos.x, r5, c8
dp4 oPos.y, r5, c9
dp4 oPos.z, r5, c10
dp4 oPos.w, r5, c11
mov r6, v0
mov r6.w, c7.z
dp4 r0.x, r6, c12
dp4 r0.y, r6, c13
dp4 r0.z, r6, c14
mov r0.w, c7.z
dp4 oT0.x, r0, c15
dp4 oT0.y, r0, c16
mov oT1.xy, v7
