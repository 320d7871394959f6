#version 440 core
// Composite fragment stage: the planet image wherever the planet pass wrote
// depth, and behind it a starfield that depends on the screen position alone.
// Stars come from hashing the pixel grid at three cell sizes: each cell holds
// at most one star at a hashed position, with a hashed brightness and tint.
// The starfield is drawn once per size into a texture (drawSky 1) and the
// composite (drawSky 0) copies it pixel for pixel.

in vec2 uv;

uniform sampler2D colourTexture;
uniform sampler2D depthTexture;
uniform sampler2D skyTexture;
uniform int drawSky;

out vec4 fragColour;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

vec2 hash22(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.xx + p3.yz) * p3.zy);
}

// One layer of stars on a grid of cellSize pixels; density is the share of
// cells that hold a star.
vec3 starLayer(vec2 pixel, float cellSize, float density, float radius) {
    vec2 cell = floor(pixel / cellSize);
    if (hash12(cell + cellSize) > density) {
        return vec3(0.0);
    }
    vec2 centre = (cell + 0.2 + 0.6 * hash22(cell)) * cellSize;
    float d = length(pixel - centre);
    float brightness = 0.35 + 0.65 * hash12(cell * 1.7 + 3.1);
    float glow = brightness * exp(-d * d / (radius * radius));
    float tint = hash12(cell * 2.3 + 7.9);
    vec3 colour = mix(vec3(0.75, 0.82, 1.0), vec3(1.0, 0.9, 0.75), tint);
    return colour * glow;
}

vec3 starfield(vec2 pixel) {
    vec3 stars = starLayer(pixel, 9.0, 0.08, 0.7);
    stars += starLayer(pixel, 23.0, 0.25, 1.0);
    stars += starLayer(pixel, 71.0, 0.45, 1.6);
    // A faint band of dust across the sky.
    float band = exp(-pow((pixel.y - 0.35 * pixel.x) / 420.0 - 0.4, 2.0) * 4.0);
    return stars + vec3(0.015, 0.012, 0.03) * band;
}

void main() {
    if (drawSky == 1) {
        fragColour = vec4(starfield(gl_FragCoord.xy), 1.0);
        return;
    }
    ivec2 texel = ivec2(gl_FragCoord.xy);
    float depth = texelFetch(depthTexture, texel, 0).r;
    if (depth < 1.0) {
        fragColour = vec4(texelFetch(colourTexture, texel, 0).rgb, 1.0);
    } else {
        fragColour = vec4(texelFetch(skyTexture, texel, 0).rgb, 1.0);
    }
}
