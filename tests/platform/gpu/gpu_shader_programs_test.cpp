// The GLSL of the scene and shadow programs compiles and links on the software rasteriser,
// and the blocks the shaders declare have the byte layout the CPU structs fill.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "gpu_test_device.h"
#include "platform/gpu/gl_api.h"
#include "platform/gpu/gpu_light_buffer.h"
#include "platform/gpu/gpu_program.h"
#include "platform/gpu/gpu_scene_shading.h"
#include "platform/gpu/gpu_shadow_passes.h"

namespace velmar::gamedev::runtime {
namespace {

// Owns the device the programs are built on. build_gpu_program takes the device itself and is
// called directly, while raw GL calls go through on_gpu.
class GpuShaderPrograms : public ::testing::Test {
protected:
    void SetUp() override { TINDREL_CREATE_GPU_DEVICE(device_); }
    // Runs the checks on the device's GPU thread.
    template <class F>
    void on_gpu(F&& work) {
        // The lambdas capture test locals by reference, so this relies on run() finishing the work
        // before it returns. An ASSERT inside a lambda ends that lambda, not the test.
        ASSERT_TRUE(device_.run(work));
    }
    dx11_device device_;
};

// Byte offset of a uniform within its block, as the linker laid it out. An unknown name gives -1,
// which cannot equal an offsetof and so fails the comparison.
GLint uniform_offset(GLuint program, const char* name) {
    const GLuint index = glGetProgramResourceIndex(program, GL_UNIFORM, name);
    if (index == GL_INVALID_INDEX) return -1;
    const GLenum property = GL_OFFSET;
    GLint value = -1;
    glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &value);
    return value;
}

// Size in bytes of a uniform block, or -1 if the program has no active block of that name.
GLint block_size(GLuint program, const char* name) {
    const GLuint index = glGetUniformBlockIndex(program, name);
    if (index == GL_INVALID_INDEX) return -1;
    GLint size = -1;
    glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    return size;
}

TEST_F(GpuShaderPrograms, SceneProgramLinksWithTheConstantRowsWhereTheStructPutsThem) {
    std::string log;
    const GLuint program = build_gpu_program(device_, gpu_scene_vertex_source(), gpu_scene_geometry_source(),
                                             gpu_scene_fragment_source(), &log);
    ASSERT_NE(program, 0u) << log;
    on_gpu([&] {
    // The total size catches a row added on one side alone, and the offsets below catch rows that
    // were swapped without changing the size.
    EXPECT_EQ(block_size(program, "SceneConstants"), static_cast<GLint>(sizeof(gpu_scene_constants)));
    // The names carry no block prefix, which works for a GLSL block declared without an instance
    // name. Giving it one would turn these lookups into -1.
    const std::pair<const char*, std::size_t> rows[] = {
        {"transform_position", offsetof(gpu_scene_constants, transform_position)},
        {"transform_scale_alpha", offsetof(gpu_scene_constants, transform_scale_alpha)},
        {"camera_position_fov", offsetof(gpu_scene_constants, camera_position_fov)},
        {"scene_ambient_light_count", offsetof(gpu_scene_constants, scene_ambient_light_count)},
        {"fog_range_material", offsetof(gpu_scene_constants, fog_range_material)},
        {"material_details", offsetof(gpu_scene_constants, material_details)},
        {"shading_parameters", offsetof(gpu_scene_constants, shading_parameters)},
        {"shadow_ranges", offsetof(gpu_scene_constants, shadow_ranges)},
        {"shadow_parameters", offsetof(gpu_scene_constants, shadow_parameters)},
        {"rotation_cos", offsetof(gpu_scene_constants, rotation_cos)},
        {"rotation_sin", offsetof(gpu_scene_constants, rotation_sin)},
        {"screen_projection", offsetof(gpu_scene_constants, screen_projection)},
    };
    for (const auto& [name, offset] : rows) {
        const GLint at = uniform_offset(program, name);
        // A row the linker dropped as unused reports -1; every listed row is read.
        EXPECT_EQ(at, static_cast<GLint>(offset)) << name;
    }
    // The light list: 96 bytes an entry, the shadow row last.
    const GLuint stride_index = glGetProgramResourceIndex(program, GL_BUFFER_VARIABLE, "lights[0].position_type");
    ASSERT_NE(stride_index, GL_INVALID_INDEX);
    // The distance between successive entries of the outermost array. If it differed from the
    // struct size, the first light would read correctly and the later ones would drift.
    const GLenum stride_property = GL_TOP_LEVEL_ARRAY_STRIDE;
    GLint stride = 0;
    glGetProgramResourceiv(program, GL_BUFFER_VARIABLE, stride_index, 1, &stride_property, 1, nullptr, &stride);
    EXPECT_EQ(stride, static_cast<GLint>(sizeof(gpu_light_data)));
    // Six rows of four floats make the 96 bytes, so the shadow row is expected at 5 * 16 = 80.
    const GLuint shadow_index = glGetProgramResourceIndex(program, GL_BUFFER_VARIABLE, "lights[0].shadow");
    ASSERT_NE(shadow_index, GL_INVALID_INDEX);
    const GLenum offset_property = GL_OFFSET;
    GLint shadow_offset = 0;
    glGetProgramResourceiv(program, GL_BUFFER_VARIABLE, shadow_index, 1, &offset_property, 1, nullptr, &shadow_offset);
    EXPECT_EQ(shadow_offset, static_cast<GLint>(offsetof(gpu_light_data, shadow)));
    glDeleteProgram(program);
    });
}

// Neither program has a geometry stage, hence the null source. Both blocks are filled from one CPU
// struct, so their sizes must agree with it and with each other.
TEST_F(GpuShaderPrograms, ShadowProgramsLinkWithSevenRowBlocks) {
    std::string log;
    const GLuint directional = build_gpu_program(device_, gpu_directional_shadow_vertex_source(), nullptr,
                                                 gpu_depth_only_fragment_source(), &log);
    ASSERT_NE(directional, 0u) << log;
    const GLuint point = build_gpu_program(device_, gpu_point_shadow_vertex_source(), nullptr,
                                           gpu_point_shadow_fragment_source(), &log);
    ASSERT_NE(point, 0u) << log;
    on_gpu([&] {
    EXPECT_EQ(block_size(directional, "ShadowConstants"), static_cast<GLint>(sizeof(gpu_shadow_constants)));
    EXPECT_EQ(block_size(point, "PointShadowConstants"), static_cast<GLint>(sizeof(gpu_shadow_constants)));
    // The point program reads the light's position and far distance from the struct's row6, whose
    // name does not reveal that link.
    EXPECT_EQ(uniform_offset(point, "light_position_far"), static_cast<GLint>(offsetof(gpu_shadow_constants, row6)));
    glDeleteProgram(directional);
    glDeleteProgram(point);
    });
}

// Where the implementation cannot read the pixel below, the fragment stage leaves blending
// to the blender: that form must build too.
TEST_F(GpuShaderPrograms, SceneProgramBuildsWithoutFramebufferFetch) {
    std::string fragment = gpu_scene_fragment_source();
    // Must match the shader source to the letter, newline included. The assertion below fails if
    // the source is reworded, instead of letting the test build the unchanged shader.
    const std::string request = "#extension GL_EXT_shader_framebuffer_fetch : enable\n";
    const std::size_t at = fragment.find(request);
    ASSERT_NE(at, std::string::npos);
    fragment.erase(at, request.size());
    // The implementation defines the extension's macro; one without it would not.
    const std::string macro = "#ifdef GL_EXT_shader_framebuffer_fetch";
    // Points the conditional blocks at a macro nobody defines, so their fallback branches compile.
    // The replacement does not contain the search text, so resuming at m + 1 cannot find the same
    // spot again.
    for (std::size_t m = fragment.find(macro); m != std::string::npos; m = fragment.find(macro, m + 1)) {
        fragment.replace(m, macro.size(), "#ifdef NO_FRAMEBUFFER_FETCH_HERE");
    }
    std::string log;
    const GLuint program =
        build_gpu_program(device_, gpu_scene_vertex_source(), gpu_scene_geometry_source(), fragment.c_str(), &log);
    EXPECT_NE(program, 0u) << log;
    // If the build failed, program is 0, which glDeleteProgram ignores.
    on_gpu([&] { glDeleteProgram(program); });
}

// The undeclared name nope is a marker that must turn up in the log, proving that the compiler's
// own message is passed on. The second case pairs a good vertex stage with a broken geometry
// stage, so errors from later stages are covered too.
TEST_F(GpuShaderPrograms, ABrokenStageFailsWithTheCompilerText) {
    const char* broken = "#version 450 core\nvoid main() { gl_Position = vec4(nope); }\n";
    struct stage_case {
        const char *vertex, *geometry, *fragment;
    };
    const stage_case cases[] = {
        {broken, nullptr, gpu_point_shadow_fragment_source()},
        {gpu_scene_vertex_source(), "#version 450 core\nlayout(triangles) in;\nvoid main() { nope(); }\n",
         gpu_scene_fragment_source()},
    };
    for (const stage_case& k : cases) {
        std::string log;
        // A failed build returns 0, so there is no program to delete here.
        EXPECT_EQ(build_gpu_program(device_, k.vertex, k.geometry, k.fragment, &log), 0u);
        EXPECT_NE(log.find("nope"), std::string::npos) << log;
    }
}

}  // namespace
}  // namespace velmar::gamedev::runtime
