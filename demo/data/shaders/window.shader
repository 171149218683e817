pshader_gl=data/shaders/sea_shimmer.glsl
param time time =1
param pointer pointer
param float strength =0.004
