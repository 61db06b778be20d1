#include "engine/light/Light.h"

#include "engine/binary/BinaryReader.h"
#include "engine/file/ByteOrder.h"

namespace zek::light {

void Light::update(render::Renderer&, const camera::Camera&)
{
}

void Light::apply(render::Renderer&, render::ShaderProgram&, render::Renderable&, const render::RenderParam&)
{
}

bool Light::load(binary::BinaryReader& reader)
{
    uint8_t bytes[20];
    if (reader.read(bytes, sizeof bytes) != sizeof bytes) {
        return false;
    }
    m_color = { file::loadLittleEndianFloat(bytes), file::loadLittleEndianFloat(bytes + 4),
        file::loadLittleEndianFloat(bytes + 8), file::loadLittleEndianFloat(bytes + 12) };
    m_intensity = file::loadLittleEndianFloat(bytes + 16);
    return true;
}

} // namespace zek::light
