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
  fq_web_image_texture: function(documents, name, hires) {
    return FQPage.imageTexture(documents !== 0, UTF8ToString(name), hires !== 0);
  },
  fq_web_release: function(texture) { FQPage.release(texture); },
  fq_web_begin: function(width, height) { FQPage.begin(width, height); },
  fq_web_clear: function(r, g, b, a) { FQPage.clear(r, g, b, a); },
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
