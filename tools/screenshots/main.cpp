// Build-time tool: screenshots of the two programs for the README, drawn by
// the glyph renderer the web edition uses, from runs on the scripted host;
// and each also in the 4:3 of the PC's monitor (name-4x3.png), as the web
// edition's index shows it.
//
//   screenshot_tool <pack directory> <output directory>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "appform/application_driver.h"
#include "host/screen/screen_raster.h"
#include "host/scripted/scripted_host.h"
#include "pc/keyboard.h"
#include "png_writer.h"
#include "viewer_driver.h"

namespace {

namespace scripted = host::scripted;

struct Scene {
  const char* file;
  void (*entry)();
  std::vector<std::pair<std::uint64_t, std::uint16_t>> keys;
  std::uint64_t shot_ms;  // the screen as shown at this virtual time
};

void type_text(Scene& scene, std::uint64_t& t, const char* text) {
  for (const char* c = text; *c != 0; ++c, t += 50)
    scene.keys.push_back({t, pc::typed_key(*c)});
}

std::vector<Scene> scenes() {
  std::vector<Scene> list;
  list.push_back({"litview_prompt.png", viewer::run_viewer, {{1000, pc::key::escape}}, 900});
  list.push_back({"litview_menu.png",
                  viewer::run_viewer,
                  {{0, pc::typed_key('1')},
                   {3000, pc::key::down},
                   {3500, pc::key::down},
                   {4000, pc::key::down}},
                  4500});
  Scene form{"appform_form.png", appform::entry, {{500, pc::key::enter}}, 0};
  std::uint64_t t = 1000;
  type_text(form, t, "Nightjar\t");
  type_text(form, t, "Mara Quill\t");
  type_text(form, t, "04/17/75");
  form.shot_ms = t + 500;
  list.push_back(form);
  return list;
}

// The run ends when the script runs out of keys: the frames up to then are
// what the screenshot is taken from.
void run_scene(const Scene& scene) {
  scripted::reset();
  for (const auto& [at, key] : scene.keys)
    scripted::schedule_key(at, key);
  scripted::set_time_limit(scene.shot_ms + 1000);
  try {
    scripted::run(scene.entry);
  } catch (const std::runtime_error&) {
  }
}

// Puts the frame shown at `t` back into the machine, for the renderer.
void show_frame_at(std::uint64_t t) {
  const scripted::Frame* found = &scripted::frames().front();
  for (const scripted::Frame& frame : scripted::frames())
    if (frame.time_ms <= t)
      found = &frame;
  pc::Machine& m = pc::machine();
  std::copy(found->cells.begin(), found->cells.end(), m.text_buffer);
  std::copy(found->dac.begin(), found->dac.end(), m.dac);
  m.cursor_row = found->cursor_row;
  m.cursor_column = found->cursor_column;
  m.cursor_shape = found->cursor_shape;
}

// The PC's monitor showed its 400 lines in a 4:3 picture: each line of the
// 640x480 one is the nearest of the raster's, so that no colour is blended.
constexpr int monitor_height = host::raster_width * 3 / 4;
std::vector<std::uint8_t> in_monitor_shape(const std::vector<std::uint8_t>& rgba) {
  const std::size_t line_bytes = static_cast<std::size_t>(host::raster_width) * 4;
  std::vector<std::uint8_t> shaped(line_bytes * monitor_height);
  for (int y = 0; y < monitor_height; ++y) {
    const auto from = static_cast<std::size_t>(y * host::raster_height / monitor_height);
    std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>(from * line_bytes), line_bytes,
                shaped.begin() + static_cast<std::ptrdiff_t>(y * line_bytes));
  }
  return shaped;
}

bool write_png(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba,
               int height) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << screenshots::png_of_rgba(rgba.data(), host::raster_width, height);
  if (file.flush())
    return true;
  std::cerr << "screenshot_tool: " << path.string() << ": cannot be written\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: screenshot_tool <pack directory> <output directory>\n";
    return 2;
  }
  const std::filesystem::path output = std::filesystem::absolute(argv[2]);
  std::filesystem::create_directories(output);
  // The form generator could save into the current directory: a scratch one.
  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("screenshots_" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  std::vector<std::uint8_t> rgba(host::raster_bytes);
  for (const Scene& scene : scenes()) {
    std::filesystem::current_path(scene.entry == viewer::run_viewer ? std::filesystem::path(argv[1])
                                                                    : scratch);
    run_scene(scene);
    show_frame_at(scene.shot_ms);
    host::draw_screen(rgba.data(), {false, false});
    const std::filesystem::path file = output / scene.file;
    std::filesystem::path shaped_file = file;
    shaped_file.replace_filename(file.stem().string() + "-4x3.png");
    if (!write_png(file, rgba, host::raster_height) ||
        !write_png(shaped_file, in_monitor_shape(rgba), monitor_height))
      return 1;
  }
  std::filesystem::remove_all(scratch);
  return 0;
}
