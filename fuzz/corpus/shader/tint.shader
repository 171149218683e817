pshader_gl=data/shaders/tint.glsl
param float4 tint =0,1,1,1
param time time =2
param random r =2
param pointer p
param float2 offset = 0.5, 0.25
