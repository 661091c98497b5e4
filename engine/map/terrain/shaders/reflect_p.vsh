; The added reflection pass of a shiny chunk, lighter form, for devices that
; take program materials (pixel program reflect.psh): oT0 the direction from
; the eye to the vertex reflected about the vertex normal, in world space,
; for the cube map; oD0 the reflection weight in every component,
;   strength (1 - s^2 (3 - 2 s)), s = clamp((z trnShinyHeight.x + trnShinyStep.x) trnShinyStep.y, 0, 1)
; with z the world height (trnShinyStep.zw = -2, 3). The registers are the
; shiny programs' shared constant list (TRN_SHINY_CONSTANTS); trnConst0
; gives 1 (x) and 0 (y).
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
; E: the unit direction from the eye to the vertex
add r1.xyz, r0, -c11
dp3 r1.w, r1, r1
rsq r1.w, r1.w
mul r1.xyz, r1, r1.w
; N: the unit world normal
dp3 r2.x, v3, c4
dp3 r2.y, v3, c5
dp3 r2.z, v3, c6
dp3 r2.w, r2, r2
rsq r2.w, r2.w
mul r2.xyz, r2, r2.w
; R = E - 2 (N.E) N
dp3 r3.x, r2, r1
add r3.x, r3.x, r3.x
mad oT0.xyz, r2, -r3.x, r1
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
