// The shader texts and the names of their attributes and uniforms, by numeric id. The ids are
// only keys shared with the drawing code.
#include "render/ShaderProgramCache.h"

#include <string>
#include <unordered_map>

namespace ShaderTextsDetail {

struct Store
{
    std::unordered_map<int, const char*> sources;
    std::unordered_map<int, const char*> names;

    Store()
    {
        // Identifiers.
        names[48] = "position";
        names[26] = "colour";
        names[45] = "transform";
        names[60] = "floorAmplitude";
        names[44] = "belowValue";
        names[73] = "dbScale";
        names[61] = "dbOffset";
        names[72] = "texCoord";
        names[10] = "opacity";

        // Solid-colour quads through a transform (the identity for positions already in device
        // coordinates).
        sources[27] = "#version 330\n"
                      "in vec2 position;\n"
                      "in vec4 colour;\n"
                      "uniform mat4 transform;\n"
                      "out vec4 vertexColour;\n"
                      "void main() {\n"
                      "    gl_Position = transform * vec4(position, 0.0, 1.0);\n"
                      "    vertexColour = colour;\n"
                      "}\n";
        // Amplitudes mapped to a decibel scale: at or below the floor they go to the below value,
        // else sign(s) * (ln|s| * scale + offset).
        sources[4] = "#version 330\n"
                     "in vec2 position;\n"
                     "in vec4 colour;\n"
                     "uniform float floorAmplitude;\n"
                     "uniform float belowValue;\n"
                     "uniform float dbScale;\n"
                     "uniform float dbOffset;\n"
                     "out vec4 vertexColour;\n"
                     "void main() {\n"
                     "    float s = position.y;\n"
                     "    float tested = belowValue < 0.0 ? s : abs(s);\n"
                     "    float y = tested <= floorAmplitude ? belowValue\n"
                     "                                       : sign(s) * (log(abs(s)) * dbScale + dbOffset);\n"
                     "    gl_Position = vec4(position.x, y, 0.0, 1.0);\n"
                     "    vertexColour = colour;\n"
                     "}\n";
        sources[14] = "#version 330\n"
                      "in vec4 vertexColour;\n"
                      "out vec4 fragment_color;\n"
                      "void main() {\n"
                      "    fragment_color = vertexColour;\n"
                      "}\n";

        // Textured rectangles.
        sources[0] = "#version 330\n"
                     "in vec2 position;\n"
                     "in vec2 texCoord;\n"
                     "out vec2 vertexTexCoord;\n"
                     "void main() {\n"
                     "    gl_Position = vec4(position, 0.0, 1.0);\n"
                     "    vertexTexCoord = texCoord;\n"
                     "}\n";
        sources[30] = "#version 330\n"
                      "in vec2 position;\n"
                      "in vec2 texCoord;\n"
                      "uniform mat4 transform;\n"
                      "out vec2 vertexTexCoord;\n"
                      "void main() {\n"
                      "    gl_Position = transform * vec4(position, 0.0, 1.0);\n"
                      "    vertexTexCoord = texCoord;\n"
                      "}\n";
        // The first set reads textures filled with 32-bit image rows (blue, green, red, alpha in
        // memory) uploaded as RGBA, so it swaps red and blue back; its sinks without opacity set 1.
        sources[75] = "#version 330\n"
                      "uniform sampler2D image;\n"
                      "uniform float opacity;\n"
                      "in vec2 vertexTexCoord;\n"
                      "out vec4 fragment_color;\n"
                      "void main() {\n"
                      "    vec4 t = texture(image, vertexTexCoord);\n"
                      "    fragment_color = vec4(t.b, t.g, t.r, 1.0) * opacity;\n"
                      "}\n";
        sources[41] = "#version 330\n"
                      "uniform sampler2D image;\n"
                      "in vec2 vertexTexCoord;\n"
                      "out vec4 fragment_color;\n"
                      "void main() {\n"
                      "    fragment_color = texture(image, vertexTexCoord);\n"
                      "}\n";
        sources[53] = "#version 330\n"
                      "uniform sampler2D image;\n"
                      "uniform float opacity;\n"
                      "in vec2 vertexTexCoord;\n"
                      "out vec4 fragment_color;\n"
                      "void main() {\n"
                      "    fragment_color = texture(image, vertexTexCoord) * opacity;\n"
                      "}\n";

        // Smooth lines: each point pair is widened into a ribbon across its direction.
        names[68] = "previousPoint";
        names[55] = "nextPoint";
        names[37] = "side";
        names[6] = "strokeStart";
        names[38] = "lineColour";
        names[42] = "halfWidth";
        names[36] = "aspect";
        names[63] = "glowFalloff";
        names[35] = "feather";
        names[47] = "lineTexture";
        names[2] = "texturedParam";
        names[34] = "onePixel";
        sources[24] = "#version 330\n"
                      "in vec2 position;\n"
                      "in vec2 previousPoint;\n"
                      "in vec2 nextPoint;\n"
                      "in float side;\n"
                      "in float strokeStart;\n"
                      "uniform mat4 transform;\n"
                      "uniform vec2 halfWidth;\n"
                      "uniform float aspect;\n"
                      "out float across;\n"
                      "void main() {\n"
                      "    vec4 p = transform * vec4(position, 0.0, 1.0);\n"
                      "    vec4 a = transform * vec4(previousPoint, 0.0, 1.0);\n"
                      "    vec4 b = transform * vec4(nextPoint, 0.0, 1.0);\n"
                      "    vec2 d = vec2(b.x - a.x, (b.y - a.y) / aspect);\n"
                      "    float len = length(d);\n"
                      "    vec2 n = len > 0.0 ? vec2(-d.y, d.x) / len : vec2(0.0);\n"
                      "    across = side;\n"
                      "    gl_Position = vec4(p.xy + side * n * halfWidth, 0.0, 1.0);\n"
                      "}\n";
        // Coverage: the ribbon is wider than the line by a factor known from the feather; the
        // line's own edge is smoothed over one pixel.
        static const char* const coverage =
            "float coverage() {\n"
            "    float widening = feather < 0.1 ? 2.25 : (feather < 0.5 ? 1.6 : (feather < 0.65 ? 1.35 : 1.2));\n"
            "    float a = abs(across);\n"
            "    float perPixel = max(length(vec2(dFdx(across), dFdy(across))), 1e-4);\n"
            "    return clamp(0.5 + (1.0 / widening - a) / perPixel, 0.0, 1.0);\n"
            "}\n";
        static const std::string plain = std::string("#version 330\n"
                                                     "in float across;\n"
                                                     "uniform vec4 lineColour;\n"
                                                     "uniform float feather;\n"
                                                     "out vec4 fragment_color;\n")
            + coverage
            + "void main() {\n"
              "    fragment_color = vec4(lineColour.rgb, lineColour.a * coverage());\n"
              "}\n";
        sources[13] = plain.c_str();
        // A soft glow that falls off from the centre line.
        sources[17] = "#version 330\n"
                      "in float across;\n"
                      "uniform vec4 lineColour;\n"
                      "uniform float feather;\n"
                      "uniform float glowFalloff;\n"
                      "out vec4 fragment_color;\n"
                      "void main() {\n"
                      "    float a = abs(across);\n"
                      "    fragment_color = vec4(lineColour.rgb, lineColour.a * exp(-glowFalloff * a * a));\n"
                      "}\n";
        // Textured lines take their colour from a strip texture along the value axis.
        static const std::string texturedHead = std::string("#version 330\n"
                                                            "in float across;\n"
                                                            "uniform sampler2D lineTexture;\n"
                                                            "uniform float feather;\n"
                                                            "uniform float texturedParam;\n"
                                                            "uniform float onePixel;\n"
                                                            "out vec4 fragment_color;\n")
            + coverage;
        static const std::string texturedHorizontal =
            texturedHead
            + "void main() {\n"
              "    vec4 c = texture(lineTexture, vec2((gl_FragCoord.x + texturedParam) * onePixel, 0.5));\n"
              "    fragment_color = vec4(c.rgb, c.a * coverage());\n"
              "}\n";
        static const std::string texturedVertical =
            texturedHead
            + "void main() {\n"
              "    vec4 c = texture(lineTexture, vec2((gl_FragCoord.y + texturedParam) * onePixel, 0.5));\n"
              "    fragment_color = vec4(c.rgb, c.a * coverage());\n"
              "}\n";
        sources[31] = texturedHorizontal.c_str();
        sources[71] = texturedVertical.c_str();

        // Filled quads in device coordinates, optionally through a transform.
        sources[39] = "#version 330\n"
                      "in vec2 position;\n"
                      "void main() {\n"
                      "    gl_Position = vec4(position, 0.0, 1.0);\n"
                      "}\n";
        sources[64] = "#version 330\n"
                      "in vec2 position;\n"
                      "uniform mat4 transform;\n"
                      "void main() {\n"
                      "    gl_Position = transform * vec4(position, 0.0, 1.0);\n"
                      "}\n";
        sources[1] = "#version 330\n"
                     "uniform vec4 lineColour;\n"
                     "out vec4 fragment_color;\n"
                     "void main() {\n"
                     "    fragment_color = lineColour;\n"
                     "}\n";
        // Fills up to an edge per row, in one colour or coloured along the value axis by a one-row
        // gradient: the quads cover bands of whole rows, and a fragment at or past its row's edge
        // (pane pixels along the value axis, one float per row) is dropped. The rows run along x
        // when fillAlongX is 1, else along y; fillOffset turns window pixels into pane pixels.
        names[78] = "fillEdges";
        names[79] = "fillOffset";
        names[80] = "fillAlongX";
        static const std::string edgeTest = std::string("uniform sampler2D fillEdges;\n"
                                     "uniform vec2 fillOffset;\n"
                                     "uniform float fillAlongX;\n"
                                     "out vec4 fragment_color;\n"
                                     "float valueWindow() { return fillAlongX > 0.5 ? gl_FragCoord.y : gl_FragCoord.x; }\n"
                                     "bool pastEdge() {\n"
                                     "    vec2 pane = gl_FragCoord.xy + fillOffset;\n"
                                     "    float row = fillAlongX > 0.5 ? pane.x : pane.y;\n"
                                     "    float value = fillAlongX > 0.5 ? pane.y : pane.x;\n"
                                     "    return value >= texelFetch(fillEdges, ivec2(int(row), 0), 0).r;\n"
                                     "}\n");
        static const std::string solidToEdge = std::string("#version 330\n"
                                                           "uniform vec4 lineColour;\n")
                      + edgeTest
                      + "void main() {\n"
                        "    if (pastEdge())\n"
                        "        discard;\n"
                        "    fragment_color = lineColour;\n"
                        "}\n";
        static const std::string gradientToEdge = std::string("#version 330\n"
                                                              "uniform sampler2D lineTexture;\n"
                                                              "uniform float texturedParam;\n"
                                                              "uniform float onePixel;\n")
                         + edgeTest
                         + "void main() {\n"
                           "    if (pastEdge())\n"
                           "        discard;\n"
                           "    fragment_color = texture(lineTexture, vec2((valueWindow() + texturedParam) * onePixel, 0.5));\n"
                           "}\n";
        sources[78] = solidToEdge.c_str();
        sources[79] = gradientToEdge.c_str();

        // Spectrogram layer: each texture row is one column (one float per bin) and the rows form
        // a ring. A pane has one column per pixel along time: the fragments read their column's
        // row exactly, so a column looks the same wherever the ring and the view put it (a
        // scrolled picture then matches a freshly drawn one). A segment is five floats: ring start and end (fractions of the ring), screen
        // start and end along the time axis (device coordinates before the transform) and 1 for a
        // part inside the selection. Every mesh point comes twice; the even copy goes to the
        // segment's start edge, the odd one to its end edge.
        names[23] = "binPoint";
        names[76] = "segments";
        names[15] = "columnTexture";
        names[21] = "lightDirection";
        names[66] = "texelStep";
        names[11] = "segmentOffset";
        names[65] = "instance";
        names[52] = "dotConstant";
        static const char* const layerPlacement =
            "    float ring = edge == 0 ? segments[base] : segments[base + 1];\n"
            "    float along = edge == 0 ? segments[base + 2] : segments[base + 3];\n"
            "    texCoord = vec2(point.x, ring);\n"
            "    selected = segments[base + 4];\n"
            "    gl_Position = transform * vec4(point.y, along, 0.0, 1.0);\n"
            "}\n";
        static const std::string layerInstanced = std::string("#version 330\n"
                                                              "in vec2 binPoint;\n"
                                                              "uniform float segments[20];\n"
                                                              "uniform mat4 transform;\n"
                                                              "out vec2 texCoord;\n"
                                                              "out float selected;\n"
                                                              "void main() {\n"
                                                              "    vec2 point = binPoint;\n"
                                                              "    int base = gl_InstanceID * 5;\n"
                                                              "    int edge = gl_VertexID & 1;\n")
            + layerPlacement;
        static const std::string layerSingle = std::string("#version 330\n"
                                                           "in vec3 binPoint;\n"
                                                           "uniform float segments[20];\n"
                                                           "uniform float segmentOffset;\n"
                                                           "uniform mat4 transform;\n"
                                                           "out vec2 texCoord;\n"
                                                           "out float selected;\n"
                                                           "void main() {\n"
                                                           "    vec2 point = binPoint.xy;\n"
                                                           "    int base = int(segmentOffset + 0.5);\n"
                                                           "    int edge = int(mod(binPoint.z + 0.5, 2.0));\n")
            + layerPlacement;
        sources[9] = layerInstanced.c_str();
        sources[69] = layerSingle.c_str();
        // Values 0..1 of the colour range pick the colour-map entry; row 1 holds the selection's map.
        sources[22] = "#version 330\n"
                      "in vec2 texCoord;\n"
                      "in float selected;\n"
                      "uniform sampler2D columnTexture;\n"
                      "uniform sampler2D lineTexture;\n"
                      "out vec4 fragment_color;\n"
                      "void main() {\n"
                      "    float rows = float(textureSize(columnTexture, 0).y);\n"
                      "    vec2 at = vec2(texCoord.x, (floor(texCoord.y * rows) + 0.5) / rows);\n"
                      "    float v = texture(columnTexture, at).r;\n"
                      "    fragment_color = texture(lineTexture, vec2(clamp(v, 0.0, 1.0), selected > 0.5 ? 0.75 : 0.25));\n"
                      "}\n";
        // The same lit as a relief: the slope between neighbouring texels tilts the surface normal.
        // The texture holds each texel's slopes beside its value (g: the bin after less the bin
        // before, held at the ends; b: the ring row after less the row before, held at the ring's
        // ends, the first column shown taking the row after the ring that holds the column before
        // it), so one read lights a pixel: the linear filter gives the filtered values' slopes.
        names[81] = "reliefStrength";
        sources[46] = "#version 330\n"
                      "in vec2 texCoord;\n"
                      "in float selected;\n"
                      "uniform sampler2D columnTexture;\n"
                      "uniform sampler2D lineTexture;\n"
                      "uniform vec3 lightDirection;\n"
                      "uniform float reliefStrength;\n"
                      "out vec4 fragment_color;\n"
                      "void main() {\n"
                      "    float rows = float(textureSize(columnTexture, 0).y);\n"
                      "    float row = floor(texCoord.y * rows);\n"
                      "    vec2 at = vec2(texCoord.x, (row + 0.5) / rows);\n"
                      "    vec3 texel = texture(columnTexture, at).rgb;\n"
                      "    float v = texel.r;\n"
                      "    float dx = texel.g;\n"
                      "    float dy = texel.b;\n"
                      "    vec3 n = normalize(vec3(-dx, -dy, 2.0 * max(reliefStrength, 1e-6) * 100.0));\n"
                      "    float light = clamp(0.6 + 0.4 * dot(n, lightDirection) / max(length(lightDirection), 1e-6), 0.0, 1.2);\n"
                      "    vec4 c = texture(lineTexture, vec2(clamp(v, 0.0, 1.0), selected > 0.5 ? 0.75 : 0.25));\n"
                      "    fragment_color = vec4(min(c.rgb * light, vec3(1.0)), c.a);\n"
                      "}\n";
        // Instanced discs: a unit disc scaled to the dot size at each instance's position.
        sources[54] = "#version 330\n"
                      "in vec2 position;\n"
                      "in vec3 instance;\n"
                      "uniform vec2 halfWidth;\n"
                      "uniform mat4 transform;\n"
                      "out float value;\n"
                      "out float radial;\n"
                      "void main() {\n"
                      "    value = instance.z;\n"
                      "    radial = length(position);\n"
                      "    gl_Position = transform * vec4(instance.xy + position * halfWidth, 0.0, 1.0);\n"
                      "}\n";
        sources[67] = "#version 330\n"
                      "in float value;\n"
                      "in float radial;\n"
                      "uniform vec4 lineColour;\n"
                      "uniform float dotConstant;\n"
                      "out vec4 fragment_color;\n"
                      "void main() {\n"
                      "    float shade = dotConstant + (1.0 - dotConstant) * value;\n"
                      "    fragment_color = vec4(lineColour.rgb * mix(1.0, shade, radial), lineColour.a);\n"
                      "}\n";
        // EGG wavegrams share the layer's vertex stage; their colour map has two rows, row 0 for
        // EGG and row 1 for dEGG, chosen by secondPosition.
        names[40] = "secondPosition";
        sources[33] = "#version 330\n"
                      "in vec2 texCoord;\n"
                      "in float selected;\n"
                      "uniform sampler2D lineTexture;\n"
                      "uniform sampler2D columnTexture;\n"
                      "uniform float secondPosition;\n"
                      "out vec4 fragment_color;\n"
                      "void main() {\n"
                      "    float v = clamp(texture(columnTexture, texCoord).r, 0.0, 1.0);\n"
                      "    vec4 c = texture(lineTexture, vec2(v * (4095.0 / 4096.0) + 0.5 / 4096.0, secondPosition > 0.5 ? 0.75 : 0.25));\n"
                      "    fragment_color = vec4(mix(c.rgb, vec3(1.0), 0.12 * selected), 1.0);\n"
                      "}\n";
        // The same lit as a relief: the value's slope across the cycle and along time tilts a
        // surface towards or away from the light.
        sources[49] = "#version 330\n"
                      "in vec2 texCoord;\n"
                      "in float selected;\n"
                      "uniform sampler2D lineTexture;\n"
                      "uniform sampler2D columnTexture;\n"
                      "uniform float secondPosition;\n"
                      "uniform vec3 lightDirection;\n"
                      "uniform vec3 texelStep;\n"
                      "out vec4 fragment_color;\n"
                      "void main() {\n"
                      "    float v = clamp(texture(columnTexture, texCoord).r, 0.0, 1.0);\n"
                      "    float dx = texture(columnTexture, texCoord + vec2(texelStep.x, 0.0)).r\n"
                      "             - texture(columnTexture, texCoord - vec2(texelStep.x, 0.0)).r;\n"
                      "    float dy = texture(columnTexture, texCoord + vec2(0.0, texelStep.y)).r\n"
                      "             - texture(columnTexture, texCoord - vec2(0.0, texelStep.y)).r;\n"
                      "    vec3 normal = normalize(vec3(-dx, -dy, texelStep.z));\n"
                      "    float light = 0.6 + 0.4 * max(dot(normal, lightDirection), 0.0);\n"
                      "    vec4 c = texture(lineTexture, vec2(v * (4095.0 / 4096.0) + 0.5 / 4096.0, secondPosition > 0.5 ? 0.75 : 0.25));\n"
                      "    fragment_color = vec4(mix(c.rgb * light, vec3(1.0), 0.12 * selected), 1.0);\n"
                      "}\n";
    }
};

const Store& store()
{
    static const Store instance;
    return instance;
}

} // namespace ShaderTextsDetail

QString shaderSource(int id)
{
    const auto& sources = ShaderTextsDetail::store().sources;
    const auto it = sources.find(id);
    return it == sources.end() ? QString() : QString::fromLatin1(it->second);
}

QString identifierName(int id)
{
    const auto& names = ShaderTextsDetail::store().names;
    const auto it = names.find(id);
    return it == names.end() ? QString() : QString::fromLatin1(it->second);
}
