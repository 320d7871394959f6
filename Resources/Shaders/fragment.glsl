#version 440 core
// Planet fragment stage: the surface colour comes from the height above the
// planet's centre (deep ocean, shallow ocean, shore, grass) and from the
// steepness (rock where the normal turns away from the radial direction),
// then Phong-style lighting from one point light.

in vec3 worldPosition;
in vec3 worldNormal;

struct Material {
    vec3 ambient;
    vec3 diffuse;
    vec3 specular;
};

uniform vec3 lightPos0;
uniform vec3 cameraPos;
uniform vec3 planetPos;
uniform Material material;

uniform float planetRadius;   // radius that height 1.0 stands for
uniform float maxFlatHeight;  // normalised elevation above which flat ground turns to rock
uniform float shoreHeight;    // top of the shore band (sea level is 1.0)
uniform float shoreBlend;     // width of the shore-to-grass blend
uniform float steepThreshold; // steepness (1 - cos of the slope) where rock begins
uniform float steepBlend;     // width of the rock blend
uniform float oceanBlend;     // extra depth over which shallow water darkens to deep
uniform vec3 grassCol;
uniform vec3 shoreCol;
uniform vec3 steepCol;
uniform vec3 deepOceanCol;
uniform vec3 shallowOceanCol;
uniform int erosionTest;      // 1: marching-cubes mesh, whose bare sphere has radius 1.15 * 116.5 / 127.5

out vec4 fragColour;

// Mesh-space radius of the undisplaced surface for each generator.
float seaLevelRadius() {
    return erosionTest == 1 ? planetRadius * (1.15 * 116.5 / 127.5) : planetRadius;
}

void main() {
    vec3 fromCentre = worldPosition - planetPos;
    vec3 radial = normalize(fromCentre);
    vec3 n = normalize(worldNormal);
    float height = length(fromCentre) / seaLevelRadius();

    // Water below sea level: shallow near the coast, deep further down.
    float depth = 1.0 - height;
    vec3 ocean = mix(shallowOceanCol, deepOceanCol, smoothstep(0.0, 0.02 + oceanBlend, depth));

    // Land: shore band above the waterline blending into grass.
    float shoreWidth = max(shoreBlend, 1e-4);
    vec3 land = mix(shoreCol, grassCol, smoothstep(shoreHeight - shoreWidth, shoreHeight + shoreWidth, height));

    // Rock where the surface is steep, and on high ground above maxFlatHeight.
    float steepness = 1.0 - max(dot(n, radial), 0.0);
    float rock = smoothstep(steepThreshold, steepThreshold + max(steepBlend, 1e-4), steepness);
    float elevation = (height - 1.0) * 10.0;
    rock = max(rock, smoothstep(maxFlatHeight, maxFlatHeight + 0.1, elevation));
    land = mix(land, steepCol, rock);

    vec3 base = height < 1.0 ? ocean : land;

    // Phong-style lighting.
    vec3 toLight = normalize(lightPos0 - worldPosition);
    vec3 toEye = normalize(cameraPos - worldPosition);
    float diffuse = max(dot(n, toLight), 0.0);
    float shininess = height < 1.0 ? 64.0 : 8.0;
    float specularStrength = height < 1.0 ? 0.5 : 0.05;
    float specular = pow(max(dot(reflect(-toLight, n), toEye), 0.0), shininess) * specularStrength;

    vec3 colour = material.ambient * base + material.diffuse * diffuse * base + material.specular * specular;
    fragColour = vec4(colour, 1.0);
}
