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
uniform int erosionTest;      // 1: marching-cubes mesh (see referenceRadius)

out vec4 fragColour;

// Mesh-space radius that height 1.0 stands for. The sphere generator builds
// around radius 1; the marching-cubes grid maps sample radius 114.5 (a little
// inside its bare sphere of 116.5, where its terrain mostly lies) to
// 1.15 * 114.5 / 127.5 in mesh space.
float referenceRadius() {
    return erosionTest == 1 ? planetRadius * (1.15 * 114.5 / 127.5) : planetRadius;
}

void main() {
    vec3 fromCentre = worldPosition - planetPos;
    vec3 radial = normalize(fromCentre);
    vec3 n = normalize(worldNormal);
    float height = length(fromCentre) / referenceRadius();

    // The waterline lies shoreBlend below shoreHeight; the shore runs from the
    // waterline up to shoreHeight, where it has turned into grass.
    float seaLevel = shoreHeight - shoreBlend;

    // Water: shallow near the coast, darkening to deep further down.
    float depth = seaLevel - height;
    vec3 ocean = mix(shallowOceanCol, deepOceanCol, smoothstep(0.0, 0.02 + oceanBlend, depth));

    vec3 land = mix(shoreCol, grassCol, smoothstep(seaLevel, max(shoreHeight, seaLevel + 1e-4), height));

    // Rock where the surface is steep, and on high ground above maxFlatHeight.
    float steepness = 1.0 - max(dot(n, radial), 0.0);
    float rock = smoothstep(steepThreshold, steepThreshold + max(steepBlend, 1e-4), steepness);
    float elevation = (height - seaLevel) * 10.0;
    rock = max(rock, smoothstep(maxFlatHeight, maxFlatHeight + 0.1, elevation));
    land = mix(land, steepCol, rock);

    bool water = height < seaLevel;
    vec3 base = water ? ocean : land;

    // Phong-style lighting.
    vec3 toLight = normalize(lightPos0 - worldPosition);
    vec3 toEye = normalize(cameraPos - worldPosition);
    float diffuse = max(dot(n, toLight), 0.0);
    float shininess = water ? 64.0 : 8.0;
    float specularStrength = water ? 0.5 : 0.05;
    float specular = pow(max(dot(reflect(-toLight, n), toEye), 0.0), shininess) * specularStrength;

    // A thin haze at the limb keeps the night side's outline visible.
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), 3.0);
    vec3 haze = vec3(0.25, 0.45, 0.9) * rim * 0.35;

    vec3 colour = material.ambient * base + material.diffuse * diffuse * base + material.specular * specular + haze;
    fragColour = vec4(colour, 1.0);
}
