// The C side's way into the page (linked with --js-library): each call goes
// on to FQPage (web_page.js), which holds the WebGL drawing, the pictures and
// the lettering, or to FQAudio there, the sound.
mergeInto(LibraryManager.library, {
  fq_web_text_size: function(text, font, px, wrap, align, out) {
    var s = FQPage.textSize(UTF8ToString(text), UTF8ToString(font), px, wrap, align);
    HEAPF32[out >> 2] = s[0];
    HEAPF32[(out >> 2) + 1] = s[1];
  },
  fq_web_text_texture: function(text, font, px, wrap, align) {
    return FQPage.textTexture(UTF8ToString(text), UTF8ToString(font), px, wrap, align);
  },
  fq_web_image_texture: function(fromFile, name, hires) {
    return FQPage.imageTexture(fromFile !== 0, UTF8ToString(name), hires !== 0);
  },
  fq_web_release: function(texture) { FQPage.release(texture); },
  fq_web_drawable: function() { return FQPage.drawable() ? 1 : 0; },
  fq_web_fitted: function(x, y, w, h) { FQPage.fitted(x, y, w, h); },
  fq_web_begin: function(width, height) { FQPage.begin(width, height); },
  fq_web_clear: function(r, g, b, a) { FQPage.clear(r, g, b, a); },
  fq_web_clip: function(on, x, y, w, h) { FQPage.clip(on !== 0, x, y, w, h); },
  fq_web_audio_sound: function(id, url) { FQAudio.sound(id, UTF8ToString(url)); },
  fq_web_audio_fetch: function(id) { FQAudio.fetch(id); },
  fq_web_audio_play: function(channel, id, pitch, loop, endMs, fadeMs, lengthMs) {
    FQAudio.play(channel, id, pitch, loop !== 0, endMs, fadeMs, lengthMs);
  },
  fq_web_audio_stop: function(channel) { FQAudio.halt(channel); },
  fq_web_audio_volume: function(channel, volume) { FQAudio.volume(channel, volume); },
  fq_web_audio_close: function() { FQAudio.halt(0); },
  fq_web_draw: function(texture, add, vertices, count) {
    FQPage.draw(texture, add !== 0, HEAPF32.subarray(vertices >> 2, (vertices >> 2) + count * 8), count);
  },
});

// The network (web_http.cpp, web_net.cpp): fetches whose reports go back
// to the C side under their number.
mergeInto(LibraryManager.library, {
  fq_web_fetch__deps: ["malloc", "free"],
  fq_web_fetch: function(id, url, headMs, totalMs) {
    return FQNet.fetch(id, UTF8ToString(url), headMs, totalMs, {
      head: function(status, stated) { return Module._fq_web_fetch_head(id, status, stated) !== 0; },
      data: function(bytes) {
        var p = _malloc(Math.max(1, bytes.length));
        HEAPU8.set(bytes, p);
        var more = Module._fq_web_fetch_data(id, p, bytes.length) !== 0;
        _free(p);
        return more;
      },
      end: function(how) { Module._fq_web_fetch_end(id, how); },
    });
  },
  fq_web_fetch_cancel: function(id) { FQNet.cancel(id); },
  fq_web_probe: function(id, host, port, timeoutMs) {
    FQNet.probe(UTF8ToString(host), port, timeoutMs, function(ok) { Module._fq_web_probe_done(id, ok ? 1 : 0); });
  },
});

// A file's fsync in the page (a save's Files::writeFileAtomic). Emscripten's
// own, in a build with Asyncify, stores the whole mount there and then
// (IDBFS.syncfs): it would set the call stack aside through code that is not
// instrumented (all but the driver's waiting path, see web/web.cmake), and
// store a save half-way, its temporary file written, the file it is to
// replace still the old one. The page stores the documents folder itself
// after each frame that changed it (FQPage.persist), when every save in it is
// whole, so an fsync has nothing left to do.
mergeInto(LibraryManager.library, {
  fd_sync__deps: ["$FS"],
  fd_sync: function(fd) { return FS.getStream(fd) ? 0 : {{{ cDefine('EBADF') }}}; },
});
