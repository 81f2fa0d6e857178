// Build-time tool: screenshots of the two programs for the README, drawn by
// the glyph renderer the web edition uses, from runs on the scripted host.
//
//   screenshot_tool <pack directory> <output directory>
#include <unistd.h>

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
    std::ofstream file(output / scene.file, std::ios::binary | std::ios::trunc);
    file << screenshots::png_of_rgba(rgba.data(), host::raster_width, host::raster_height);
    if (!file.flush()) {
      std::cerr << "screenshot_tool: " << (output / scene.file).string() << ": cannot be written\n";
      return 1;
    }
  }
  std::filesystem::remove_all(scratch);
  return 0;
}
