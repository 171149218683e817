pshader=old.fx
vshader=v.fx
param float f =1
