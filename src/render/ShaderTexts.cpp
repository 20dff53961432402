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

        // Solid-colour quads with positions already in device coordinates.
        sources[58] = "#version 330\n"
                      "in vec2 position;\n"
                      "in vec4 colour;\n"
                      "out vec4 vertexColour;\n"
                      "void main() {\n"
                      "    gl_Position = vec4(position, 0.0, 1.0);\n"
                      "    vertexColour = colour;\n"
                      "}\n";
        // The same through a transform.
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
        // memory) uploaded as RGBA, so it swaps red and blue back.
        sources[28] = "#version 330\n"
                      "uniform sampler2D image;\n"
                      "in vec2 vertexTexCoord;\n"
                      "out vec4 fragment_color;\n"
                      "void main() {\n"
                      "    vec4 t = texture(image, vertexTexCoord);\n"
                      "    fragment_color = vec4(t.b, t.g, t.r, 1.0);\n"
                      "}\n";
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
        // Gradient fills: the colour follows the device pixel along the value axis.
        sources[50] = "#version 330\n"
                      "uniform sampler2D lineTexture;\n"
                      "uniform float texturedParam;\n"
                      "uniform float onePixel;\n"
                      "out vec4 fragment_color;\n"
                      "void main() {\n"
                      "    fragment_color = texture(lineTexture, vec2((gl_FragCoord.x + texturedParam) * onePixel, 0.5));\n"
                      "}\n";
        sources[59] = "#version 330\n"
                      "uniform sampler2D lineTexture;\n"
                      "uniform float texturedParam;\n"
                      "uniform float onePixel;\n"
                      "out vec4 fragment_color;\n"
                      "void main() {\n"
                      "    fragment_color = texture(lineTexture, vec2((gl_FragCoord.y + texturedParam) * onePixel, 0.5));\n"
                      "}\n";

        // EGG wavegrams: one texture row per analysis column, placed on the screen by the ring
        // segments (five floats each: ring start, ring end, screen start, screen end, marked) and
        // coloured through a two-row colour map (row 0 EGG, row 1 dEGG, chosen by secondPosition).
        names[23] = "meshPoint";
        names[76] = "segments";
        names[15] = "dataTexture";
        names[40] = "secondPosition";
        names[21] = "lightDirection";
        names[66] = "texelSize";
        names[11] = "segmentOffset";
        // Instanced: one instance per segment; the two copies of a mesh point go to the
        // segment's two time edges by vertex parity.
        sources[9] = "#version 330\n"
                     "in vec2 meshPoint;\n"
                     "uniform float segments[20];\n"
                     "uniform mat4 transform;\n"
                     "out vec2 dataCoord;\n"
                     "out float marked;\n"
                     "void main() {\n"
                     "    int s = gl_InstanceID * 5;\n"
                     "    bool second = (gl_VertexID % 2) == 1;\n"
                     "    dataCoord = vec2(meshPoint.x, second ? segments[s + 1] : segments[s]);\n"
                     "    marked = segments[s + 4];\n"
                     "    gl_Position = transform * vec4(meshPoint.y, second ? segments[s + 3] : segments[s + 2], 0.0, 1.0);\n"
                     "}\n";
        // One draw per segment, the segment chosen by its offset, the copy by the third float.
        sources[69] = "#version 330\n"
                      "in vec3 meshPoint;\n"
                      "uniform float segments[20];\n"
                      "uniform float segmentOffset;\n"
                      "uniform mat4 transform;\n"
                      "out vec2 dataCoord;\n"
                      "out float marked;\n"
                      "void main() {\n"
                      "    int s = int(segmentOffset + 0.5);\n"
                      "    bool second = meshPoint.z > 0.5;\n"
                      "    dataCoord = vec2(meshPoint.x, second ? segments[s + 1] : segments[s]);\n"
                      "    marked = segments[s + 4];\n"
                      "    gl_Position = transform * vec4(meshPoint.y, second ? segments[s + 3] : segments[s + 2], 0.0, 1.0);\n"
                      "}\n";
        sources[33] = "#version 330\n"
                      "in vec2 dataCoord;\n"
                      "in float marked;\n"
                      "uniform sampler2D lineTexture;\n"
                      "uniform sampler2D dataTexture;\n"
                      "uniform float secondPosition;\n"
                      "out vec4 fragment_color;\n"
                      "void main() {\n"
                      "    float v = clamp(texture(dataTexture, dataCoord).r, 0.0, 1.0);\n"
                      "    vec4 c = texture(lineTexture, vec2(v * (4095.0 / 4096.0) + 0.5 / 4096.0, secondPosition > 0.5 ? 0.75 : 0.25));\n"
                      "    fragment_color = vec4(mix(c.rgb, vec3(1.0), 0.12 * marked), 1.0);\n"
                      "}\n";
        // The same lit as a relief: the value's slope across the cycle and along time tilts a
        // surface towards or away from the light.
        sources[49] = "#version 330\n"
                      "in vec2 dataCoord;\n"
                      "in float marked;\n"
                      "uniform sampler2D lineTexture;\n"
                      "uniform sampler2D dataTexture;\n"
                      "uniform float secondPosition;\n"
                      "uniform vec3 lightDirection;\n"
                      "uniform vec3 texelSize;\n"
                      "out vec4 fragment_color;\n"
                      "void main() {\n"
                      "    float v = clamp(texture(dataTexture, dataCoord).r, 0.0, 1.0);\n"
                      "    float dx = texture(dataTexture, dataCoord + vec2(texelSize.x, 0.0)).r\n"
                      "             - texture(dataTexture, dataCoord - vec2(texelSize.x, 0.0)).r;\n"
                      "    float dy = texture(dataTexture, dataCoord + vec2(0.0, texelSize.y)).r\n"
                      "             - texture(dataTexture, dataCoord - vec2(0.0, texelSize.y)).r;\n"
                      "    vec3 normal = normalize(vec3(-dx, -dy, texelSize.z));\n"
                      "    float light = 0.6 + 0.4 * max(dot(normal, lightDirection), 0.0);\n"
                      "    vec4 c = texture(lineTexture, vec2(v * (4095.0 / 4096.0) + 0.5 / 4096.0, secondPosition > 0.5 ? 0.75 : 0.25));\n"
                      "    fragment_color = vec4(mix(c.rgb * light, vec3(1.0), 0.12 * marked), 1.0);\n"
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
