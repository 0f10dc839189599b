// fq_imagegen: draws every image of the game into the resource folder, each
// at its base size and at double resolution, spread over worker threads.
//
//   fq_imagegen [--out DIR] [--sheets DIR] [--icons DIR] [--jobs N] [--only NAME] [--untrimmed]
//
// --icons writes the game's icon into DIR as an icon theme folder holds it
// (DIR/hicolor/48x48/apps/fizzlum-quirk.png ..., one drawing per size);
// without --out, the icon is all that is drawn.
// --sheets also writes the review pictures contact_sheet.png and
// balloons_sheet.png into DIR (never into the resource folder).
// The particle pictures are written cut down to their visible box (trim.h),
// and the box of each is printed; --untrimmed writes them whole, as drawn,
// for checking what the trim left out.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "art/catalog.h"
#include "art/icon.h"
#include "raster/io.h"
#include "raster/text.h"
#include "sheets.h"
#include "trim.h"

namespace {

struct Options {
  std::string out;
  std::string sheets;
  std::string only;
  std::string icons;
  int jobs = 0;
  bool untrimmed = false;
};

[[noreturn]] void usage() {
  std::fprintf(stderr, "usage: fq_imagegen [--out DIR] [--sheets DIR] [--icons DIR] [--jobs N] [--only NAME] [--untrimmed]\n");
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (a == "--out") o.out = value();
    else if (a == "--sheets") o.sheets = value();
    else if (a == "--only") o.only = value();
    else if (a == "--icons") o.icons = value();
    else if (a == "--jobs") o.jobs = std::atoi(value().c_str());
    else if (a == "--untrimmed") o.untrimmed = true;
    else usage();
  }
  if (o.out.empty() && o.icons.empty()) usage();
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace fq;
  const Options opt = parse(argc, argv);
  const auto started = std::chrono::steady_clock::now();

  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "imagegen: SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  raster::initText();

  const auto& images = art::catalog();
  // One job per image and resolution; results are kept for the review sheets.
  struct Job {
    size_t image;
    int scale;
  };
  std::vector<Job> jobs;
  for (size_t i = 0; i < images.size() && !opt.out.empty(); ++i) {
    if (!opt.only.empty() && images[i].name != opt.only) continue;
    jobs.push_back({i, 1});
    jobs.push_back({i, 2});
  }
  // Big pictures first so that no thread is left with a long one at the end.
  std::stable_sort(jobs.begin(), jobs.end(), [&](const Job& a, const Job& b) {
    return images[a.image].width * images[a.image].height * a.scale * a.scale >
           images[b.image].width * images[b.image].height * b.scale * b.scale;
  });

  std::vector<raster::Canvas> base(images.size()), twice(images.size());
  std::atomic<bool> failed{false};
  int threads = opt.jobs > 0 ? opt.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
  threads = std::min<int>(threads, int(jobs.size()));
  auto onThreads = [&](auto&& work) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&] {
        for (size_t j = next++; j < jobs.size(); j = next++) work(jobs[j]);
      });
    for (auto& t : pool) t.join();
  };
  // Everything is drawn before anything is written: a trimmed picture's box
  // covers what shows at both resolutions.
  onThreads([&](const Job& job) {
    const art::ImageSpec& spec = images[job.image];
    raster::Canvas c = raster::Canvas::forUnits(float(spec.width), float(spec.height), float(job.scale));
    spec.draw(c);
    (job.scale == 1 ? base : twice)[job.image] = std::move(c);
  });
  std::vector<UnitBox> kept(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const art::ImageSpec& spec = images[i];
    if (!spec.trim || opt.untrimmed || base[i].width() == 0) continue;
    const UnitBox& b = kept[i] = keptBox(base[i], twice[i]);
    std::printf("imagegen: %s kept %dx%d at (%d, %d) of %dx%d\n", spec.name.c_str(), b.w, b.h, b.x, b.y, spec.width,
                spec.height);
  }
  onThreads([&](const Job& job) {
    const art::ImageSpec& spec = images[job.image];
    const raster::Canvas& c = (job.scale == 1 ? base : twice)[job.image];
    std::string file = opt.out + "/" + (job.scale == 1 ? spec.name : art::doubleName(spec.name));
    bool ok = spec.trim && !opt.untrimmed ? raster::saveImage(trimmed(c, kept[job.image]), file)
                                          : raster::saveImage(c, file);
    if (!ok) failed = true;
  });

  if (!failed && !opt.out.empty() && !opt.sheets.empty() && opt.only.empty()) {
    if (!writeContactSheet(images, twice, opt.sheets + "/contact_sheet.png")) failed = true;
    if (!writeBalloonsSheet(images, base, twice, opt.sheets + "/balloons_sheet.png")) failed = true;
  }

  int iconFiles = 0;
  if (!opt.icons.empty()) {
    for (int size : art::iconSizes()) {
      raster::Canvas c = raster::Canvas::forUnits(64.f, 64.f, float(size) / 64.f);
      art::drawAppIcon(c);
      const std::filesystem::path file = std::filesystem::path(opt.icons) / art::iconPath(size, "fizzlum-quirk");
      std::error_code ec;
      std::filesystem::create_directories(file.parent_path(), ec);
      if (ec || !raster::saveImage(c, file.string())) failed = true;
      ++iconFiles;
    }
  }

  raster::shutdownText();
  IMG_Quit();
  SDL_Quit();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  std::printf("imagegen: %zu files in %lld ms on %d threads\n", jobs.size() + size_t(iconFiles), static_cast<long long>(ms.count()), threads);
  return failed ? 1 : 0;
}
