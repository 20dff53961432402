// The shader texts and the names of their attributes and uniforms, by numeric id. The ids are
// only keys shared with the drawing code.
#include "render/ShaderProgramCache.h"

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
