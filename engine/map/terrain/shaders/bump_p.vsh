; The added bump-reflection pass of a shiny chunk for devices that take
; program materials (pixel program bump.psh): oT0 the shiny texture's
; coordinates, world x and y times 1 / scale (trnShinyScale); oT1..oT3 the
; rows of the frame that takes the shiny texture's normals to world space,
; with the vector from the vertex to the eye in their fourth components:
; the ground's frame seen from above, x east and y north scaled by the
; normal scale (trnNScale.x) and the vertex normal,
;   oT1 = (n, 0, N.x, E.x), oT2 = (0, n, N.y, E.y), oT3 = (0, 0, N.z, E.z);
; oD0 the reflection weight, as reflect_p.vsh. The registers are the shiny
; programs' shared constant list (TRN_SHINY_CONSTANTS); trnConst0 gives 1
; (x) and 0 (y).
vs_1_1
dcl_position v0
dcl_normal v3
const grWorldViewProjT0 c0
const grWorldViewProjT1 c1
const grWorldViewProjT2 c2
const grWorldViewProjT3 c3
const grWorldT0 c4
const grWorldT1 c5
const grWorldT2 c6
const trnShinyHeight c7
const trnShinyStep c8
const grZhot c9
const trnShinyStrength c10
const grCamera c11
const trnShinyScale c12
const trnConst0 c13
const trnNScale c14
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
dp4 r0.x, v0, c4
dp4 r0.y, v0, c5
dp4 r0.z, v0, c6
mul oT0.xy, r0, c12
; E: from the vertex to the eye (its length does not matter)
add r1.xyz, c11, -r0
; N: the unit world normal
dp3 r2.x, v3, c4
dp3 r2.y, v3, c5
dp3 r2.z, v3, c6
dp3 r2.w, r2, r2
rsq r2.w, r2.w
mul r2.xyz, r2, r2.w
mov oT1.x, c14.x
mov oT1.y, c13.y
mov oT1.z, r2.x
mov oT1.w, r1.x
mov oT2.x, c13.y
mov oT2.y, c14.x
mov oT2.z, r2.y
mov oT2.w, r1.y
mov oT3.xy, c13.y
mov oT3.z, r2.z
mov oT3.w, r1.z
; the weight
mul r4.x, r0.z, c7.x
add r4.x, r4.x, c8.x
mul r4.x, r4.x, c8.y
max r4.x, r4.x, c13.y
min r4.x, r4.x, c13.x
mad r5.x, r4.x, c8.z, c8.w
mul r5.x, r5.x, r4.x
mul r5.x, r5.x, r4.x
add r5.x, c13.x, -r5.x
mul oD0, r5.x, c10
