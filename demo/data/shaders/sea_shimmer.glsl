#version 330 core
// The sea behind the lighthouse window shimmers, and the glass catches more
// light the further right the pointer is.
in vec2 vTexCoord;
in vec4 vColor;
uniform sampler2D uTexture;
uniform float time;
uniform vec2 pointer;
uniform float strength;
out vec4 fragColor;
void main()
{
    vec2 uv = vTexCoord + vec2(sin(time * 2.0 + vTexCoord.y * 18.0) * strength, 0.0);
    vec4 colour = texture(uTexture, uv) * vColor;
    colour.rgb *= 0.95 + 0.1 * clamp(pointer.x / 2048.0, 0.0, 1.0);
    fragColor = colour;
}
