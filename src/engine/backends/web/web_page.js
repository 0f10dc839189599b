// The page's side of the game: loads the fonts (and a driver script when the
// address asks for one), starts the compiled game (game.js), and draws for it
// through WebGL. Texture 0 is a white texel, for plain fills; every other id
// is a picture or a lettered text. A picture is asked for by name, loaded by
// the browser, and drawn from the first frame after it has come ("@2x" first
// where the screen is dense, the plain file when there is none). Each
// texture keeps what it was made from, so that a drawing context the browser
// takes away and gives back is drawn into as before.
"use strict";

// The page's sound (the game's WebAudio device, web_audio.cpp): Web Audio
// alone, so that nothing is heard before the page has been touched and no
// AudioContext exists in a driver run. The game's clock ends every play; the
// page only sounds it. Each channel is a gain before the master gain; a play
// is a buffer source at the play's rate, looping over the sound's length as
// the game counts it, stopped at the end of its course with its fade. A play
// whose sound has not come yet, or asked while the browser still holds sound
// back, starts when it can, as far into its course as time has gone.
var FQAudio = {
  ctx: null,
  master: null,
  gains: [],
  volumes: [],
  masterVolume: 1,
  sounds: [],  // by the game's sound id: {url, state: "named"|"fetching"|"ready"|"failed", buffer}
  plays: [],   // by channel: the play the game's clock says is on it
  decoded: 0,
  started: 0,
  pitched: 0,  // of those started, at another rate than the sound's own
  allowed: false,  // whether the browser has let the page sound yet

  // Called before the game starts, outside a driver run.
  open: function() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) { console.warn("this browser has no Web Audio: the game is silent"); return; }
    var self = this;
    this.ctx = new Context();
    this.master = this.ctx.createGain();
    this.master.gain.value = this.masterVolume;
    this.master.connect(this.ctx.destination);
    // Browsers let a page sound only from a touch, a click or a key on.
    var unlock = function() {
      if (self.ctx.state !== "running" && document.visibilityState !== "hidden") self.ctx.resume();
    };
    ["touchstart", "touchend", "pointerdown", "pointerup", "mousedown", "click", "keydown"].forEach(function(e) {
      document.addEventListener(e, unlock, {capture: true, passive: true});
    });
    this.ctx.addEventListener("statechange", function() {
      if (self.ctx.state !== "running") return;
      self.allowed = true;
      self.beginAll();
    });
    // A page out of sight is silent. The game's clock goes on meanwhile, so
    // when the page is back every play starts again where that clock is.
    document.addEventListener("visibilitychange", function() {
      if (document.visibilityState === "hidden") {
        if (self.ctx.state === "running") self.ctx.suspend();
        return;
      }
      self.plays.forEach(function(p) {
        if (!p || !p.source) return;
        p.source.onended = null;
        try { p.source.stop(); } catch (e) { /* it had ended */ }
        p.fade.disconnect();
        p.source = null;
      });
      if (self.allowed) self.ctx.resume();
    });
  },

  sound: function(id, url) { this.sounds[id] = {url: url, state: "named", buffer: null}; },

  fetch: function(id) {
    var s = this.sounds[id], self = this;
    if (!this.ctx || !s || s.state !== "named") return;
    // Not one of the page's files: the game has said so already.
    if (!s.url) { s.state = "failed"; return; }
    s.state = "fetching";
    fetch(s.url).then(function(r) {
      if (!r.ok) throw new Error(r.status);
      return r.arrayBuffer();
    }).then(function(bytes) {
      return new Promise(function(ok, fail) { self.ctx.decodeAudioData(bytes, ok, fail); });
    }).then(function(buffer) {
      s.buffer = buffer;
      s.state = "ready";
      self.decoded++;
      self.beginAll();
    }, function(e) {
      s.state = "failed";
      console.warn("sound " + s.url + " did not load: " + e);
    });
  },

  gain: function(channel) {
    if (!this.gains[channel]) {
      var g = this.ctx.createGain();
      g.gain.value = this.volumes[channel] === undefined ? 1 : this.volumes[channel];
      g.connect(this.master);
      this.gains[channel] = g;
    }
    return this.gains[channel];
  },

  // A play of `endMs` on the game's clock (Infinity: without end), `fadeMs`
  // of it fading out before the end, over a sound of `lengthMs`.
  play: function(channel, id, pitch, loop, endMs, fadeMs, lengthMs) {
    if (!this.ctx) return;
    this.halt(channel);
    this.plays[channel] = {sound: id, pitch: pitch, loop: loop, endMs: endMs, fadeMs: fadeMs,
                           lengthMs: lengthMs, at: performance.now(), source: null};
    this.fetch(id);
    this.begin(channel);
  },

  beginAll: function() {
    for (var c = 1; c < this.plays.length; c++) this.begin(c);
  },

  begin: function(channel) {
    var p = this.plays[channel], ctx = this.ctx, self = this;
    if (!p || p.source || ctx.state !== "running") return;
    var s = this.sounds[p.sound];
    if (!s || s.state !== "ready") return;
    var elapsed = performance.now() - p.at;
    if (elapsed >= p.endMs) { this.plays[channel] = null; return; }
    var buffer = s.buffer;
    // One pass is the sound's length as the game counts it.
    var pass = Math.min(buffer.duration, p.lengthMs / 1000);
    var offset = elapsed / 1000 * p.pitch;
    if (p.loop) offset %= pass;
    else if (offset >= buffer.duration) { this.plays[channel] = null; return; }
    var src = ctx.createBufferSource(), fade = ctx.createGain();
    src.buffer = buffer;
    src.playbackRate.value = p.pitch;
    if (p.loop) {
      src.loop = true;
      src.loopStart = 0;
      src.loopEnd = pass;
    }
    src.connect(fade);
    fade.connect(this.gain(channel));
    var now = ctx.currentTime;
    src.start(now, offset);
    if (isFinite(p.endMs)) {
      var end = now + (p.endMs - elapsed) / 1000;
      if (p.fadeMs > 0) {
        var from = end - p.fadeMs / 1000;
        if (from > now) fade.gain.setValueAtTime(1, from);
        else fade.gain.setValueAtTime((end - now) / (p.fadeMs / 1000), now);
        fade.gain.linearRampToValueAtTime(0, end);
      }
      src.stop(end);
    }
    src.onended = function() {
      fade.disconnect();
      if (self.plays[channel] === p) self.plays[channel] = null;
    };
    p.source = src;
    p.fade = fade;
    this.started++;
    if (p.pitch !== 1) this.pitched++;
  },

  halt: function(channel) {
    if (channel === 0) {
      for (var c = 1; c < this.plays.length; c++) this.halt(c);
      return;
    }
    var p = this.plays[channel];
    this.plays[channel] = null;
    if (p && p.source) {
      try { p.source.stop(); } catch (e) { /* it had ended */ }
    }
  },

  volume: function(channel, v) {
    if (channel === 0) {
      this.masterVolume = v;
      if (this.master) this.master.gain.value = v;
    } else {
      this.volumes[channel] = v;
      if (this.gains[channel]) this.gains[channel].gain.value = v;
    }
  },

  // What the page's sound has done, for whoever looks in (the browser tests).
  report: function() {
    var sounding = 0, looping = 0, self = this, lengths = {};
    this.plays.forEach(function(p) {
      if (!p || !p.source) return;
      sounding++;
      if (p.source.loop) {
        looping++;
        var s = self.sounds[p.sound];
        lengths[s.url] = {decodedMs: s.buffer.duration * 1000, loopMs: p.source.loopEnd * 1000, gameMs: p.lengthMs};
      }
    });
    return {state: this.ctx ? this.ctx.state : "none", decoded: this.decoded, started: this.started, pitched: this.pitched,
            sounding: sounding, looping: looping, loops: lengths};
  },
};
var FQPage = {
  gl: null,
  program: null,
  buffer: null,
  uSize: null,
  textures: [],
  nextId: 1,
  resources: "res/",
  picturesLoading: 0,  // pictures asked for that have not come yet
  // Documents pictures decoded, and the last one's name and size, for
  // whoever looks in (data-documents-pictures, data-documents-picture).
  documentsPictures: 0,
  documentsDir: "/documents",
  fonts: {},  // the game's font name -> CSS family
  measure: null,
  letters: null,

  // The game's names for its lettering and the faces that stand in for them
  // (fonts/fonts.json, written by the build), each loaded from its file.
  loadFonts: function() {
    var self = this;
    return fetch("fonts/fonts.json").then(function(r) { return r.json(); }).then(function(list) {
      return Promise.all(list.map(function(f, i) {
        var family = "fq-face-" + i;
        var face = new FontFace(family, "url(fonts/" + encodeURIComponent(f.file) + ")");
        return face.load().then(function(loaded) {
          document.fonts.add(loaded);
          self.fonts[f.name] = family;
        }, function(e) { console.warn("font " + f.file + " did not load: " + e); });
      }));
    });
  },

  init: function(canvas) {
    // Not multisampled, as the desktop's renderer is not: the pictures carry
    // their own smooth edges, and a multisampled canvas cost a phone's GPU
    // (and the CPU that stands in for one) a third more for every frame.
    var gl = canvas.getContext("webgl", {alpha: false, antialias: false, premultipliedAlpha: true});
    if (!gl) throw new Error("this browser draws no WebGL");
    this.gl = gl;
    this.measure = document.createElement("canvas").getContext("2d");
    this.letters = document.createElement("canvas");
    var self = this;
    // The browser may take the drawing context away (a phone short of
    // memory, a page long out of sight, a reset graphics driver). The game
    // plays on, on its own clock, and nothing is drawn meanwhile; once it is
    // given back, the page makes its drawing objects again and uploads every
    // picture and text it holds, so the next frame draws as before. Holding
    // the lost event from the browser is what lets it come back.
    canvas.addEventListener("webglcontextlost", function(e) {
      e.preventDefault();
      self.lost = true;
      self.textures.forEach(function(entry) { entry.tex = null; });
      document.body.dataset.glLost = String(++self.losses);
    });
    canvas.addEventListener("webglcontextrestored", function() {
      self.lost = false;
      self.setup();
      var pictures = 0, texts = 0;
      self.textures.forEach(function(entry, id) {
        if (id === 0 || !entry) return;
        if (entry.picture) { self.upload(id, entry.picture); pictures++; }
        else if (entry.text) { self.letter(id, entry.text); texts++; }
      });
      document.body.dataset.glRestored = String(++self.restores);
      document.body.dataset.glReuploaded = pictures + " " + texts;
    });
    this.setup();
  },

  // Whether there is a drawing context to draw into.
  lost: false,
  losses: 0,
  restores: 0,
  drawable: function() { return !this.lost && !this.gl.isContextLost(); },

  // The program, the vertex buffer and its layout, the blending and the
  // white texel: everything of the drawing context that is not a picture or
  // a text, made at the start and again when a lost context is restored.
  setup: function() {
    var gl = this.gl;
    if (gl.isContextLost()) { this.lost = true; return; }
    var vs = "attribute vec2 aPos; attribute vec2 aUv; attribute vec4 aColor; uniform vec2 uSize;" +
      "varying vec2 vUv; varying vec4 vColor;" +
      "void main() { gl_Position = vec4(aPos.x / uSize.x * 2.0 - 1.0, 1.0 - aPos.y / uSize.y * 2.0, 0.0, 1.0);" +
      " vUv = aUv; vColor = vec4(aColor.rgb * aColor.a, aColor.a); }";
    var fs = "precision mediump float; uniform sampler2D uTex; varying vec2 vUv; varying vec4 vColor;" +
      "void main() { gl_FragColor = texture2D(uTex, vUv) * vColor; }";
    var p = gl.createProgram();
    [[gl.VERTEX_SHADER, vs], [gl.FRAGMENT_SHADER, fs]].forEach(function(s) {
      var sh = gl.createShader(s[0]);
      gl.shaderSource(sh, s[1]);
      gl.compileShader(sh);
      if (!gl.getShaderParameter(sh, gl.COMPILE_STATUS) && !gl.isContextLost()) throw new Error(gl.getShaderInfoLog(sh));
      gl.attachShader(p, sh);
    });
    gl.bindAttribLocation(p, 0, "aPos");
    gl.bindAttribLocation(p, 1, "aUv");
    gl.bindAttribLocation(p, 2, "aColor");
    gl.linkProgram(p);
    if (!gl.getProgramParameter(p, gl.LINK_STATUS) && !gl.isContextLost()) throw new Error(gl.getProgramInfoLog(p));
    gl.useProgram(p);
    this.program = p;
    this.uSize = gl.getUniformLocation(p, "uSize");
    this.buffer = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, this.buffer);
    gl.enableVertexAttribArray(0);
    gl.enableVertexAttribArray(1);
    gl.enableVertexAttribArray(2);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 32, 0);
    gl.vertexAttribPointer(1, 2, gl.FLOAT, false, 32, 8);
    gl.vertexAttribPointer(2, 4, gl.FLOAT, false, 32, 16);
    gl.enable(gl.BLEND);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
    var white = this.newTexture();
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array([255, 255, 255, 255]));
    this.textures[0] = {tex: white};
  },

  newTexture: function() {
    var gl = this.gl, t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    return t;
  },

  // A loaded picture into its texture. The picture is kept for as long as
  // the texture, to be uploaded again after a lost context.
  upload: function(id, source) {
    var gl = this.gl, entry = this.textures[id];
    if (!entry) return;  // released while it loaded
    if (source instanceof HTMLImageElement) entry.picture = source;
    entry.width = source.naturalWidth || source.width;
    entry.height = source.naturalHeight || source.height;
    if (!this.drawable()) return;
    if (entry.tex) gl.deleteTexture(entry.tex);
    entry.tex = this.newTexture();
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, source);
  },

  // A picture into a new texture: a resource by its name, or a file the
  // game wrote (a downloaded picture) by its path in the page's file system.
  imageTexture: function(fromFile, name, hires) {
    var id = this.nextId++, self = this;
    this.textures[id] = {tex: null};
    var load = function(url, fallback) {
      var img = new Image();
      self.picturesLoading++;
      img.onload = function() {
        self.picturesLoading--;
        self.upload(id, img);
        if (url.startsWith("blob:")) {
          URL.revokeObjectURL(url);
          document.body.dataset.documentsPictures = String(++self.documentsPictures);
          document.body.dataset.documentsPicture =
              name.slice(name.lastIndexOf("/") + 1) + " " + img.naturalWidth + "x" + img.naturalHeight;
        }
      };
      img.onerror = function() {
        self.picturesLoading--;
        if (fallback) load(fallback, null);
        else console.warn("picture " + name + " did not load");
      };
      img.src = url;
    };
    if (fromFile) {
      // A picture the game wrote into its documents folder (memory file system).
      try {
        var bytes = Module.FS.readFile(name);
        load(URL.createObjectURL(new Blob([bytes])), null);
      } catch (e) {
        console.warn("picture " + name + " is not in the page's file system");
      }
      return id;
    }
    var plain = this.resources + encodeURIComponent(name);
    var dot = name.lastIndexOf(".");
    var dense = dot > 0 ? this.resources + encodeURIComponent(name.slice(0, dot) + "@2x" + name.slice(dot)) : null;
    if (hires && dense) load(dense, plain);
    else load(plain, null);
    return id;
  },

  release: function(id) {
    var entry = this.textures[id];
    if (entry && entry.tex && this.drawable()) this.gl.deleteTexture(entry.tex);
    delete this.textures[id];
  },

  // Lines of `text` in the face at px pixels, broken at blanks to fit `wrap`
  // pixels (0: only at line ends), with their widths. Each word is tried on
  // the line so far, which is never much wider than the box: the time grows
  // with the text's length (about 6 ms for 10 KB in the alert's box, 64 ms
  // for 100 KB, bench/web/text_layout.mjs).
  layout: function(text, font, px, wrap) {
    var ctx = this.measure;
    ctx.font = px + "px " + (this.fonts[font] ? '"' + this.fonts[font] + '"' : "sans-serif");
    var lines = [];
    text.split("\n").forEach(function(paragraph) {
      if (!wrap) { lines.push(paragraph); return; }
      var words = paragraph.split(" "), line = "";
      words.forEach(function(w, i) {
        var tryLine = i === 0 ? w : line + " " + w;
        if (i > 0 && ctx.measureText(tryLine).width > wrap) { lines.push(line); line = w; }
        else line = tryLine;
      });
      lines.push(line);
    });
    var m = ctx.measureText("Hg");
    var ascent = Math.ceil(m.fontBoundingBoxAscent || px * 0.8);
    var lineHeight = ascent + Math.ceil(m.fontBoundingBoxDescent || px * 0.25);
    var widths = lines.map(function(l) { return ctx.measureText(l).width; });
    // To the nearest pixel, as the desktop's lettering (FreeType's rounded
    // advances) comes out for a glyph, and within a pixel or two for a line.
    // (A loop, not Math.max.apply: a text of a hundred thousand lines would
    // pass more arguments than the browser's stack holds.)
    var widest = -Infinity;
    for (var i = 0; i < widths.length; i++) widest = Math.max(widest, widths[i]);
    var width = Math.round(widest);
    return {lines: lines, widths: widths, width: width, height: lineHeight * lines.length,
            ascent: ascent, lineHeight: lineHeight, font: ctx.font};
  },

  textSize: function(text, font, px, wrap, align) {
    var l = this.layout(text, font, px, wrap);
    return [l.width, l.height];
  },

  textTexture: function(text, font, px, wrap, align) {
    var l = this.layout(text, font, px, wrap);
    if (l.width < 1 || l.height < 1) return 0;
    var id = this.nextId++;
    // What the text is lettered from, kept to letter it again after a lost context.
    this.textures[id] = {tex: null, text: {text: text, font: font, px: px, wrap: wrap, align: align}};
    this.letter(id, this.textures[id].text, l);
    return id;
  },

  // Letters a text into the page's lettering canvas and uploads it.
  letter: function(id, t, laidOut) {
    var l = laidOut || this.layout(t.text, t.font, t.px, t.wrap);
    var c = this.letters;
    c.width = l.width;
    c.height = l.height;
    var ctx = c.getContext("2d");
    ctx.clearRect(0, 0, c.width, c.height);
    ctx.font = l.font;
    ctx.fillStyle = "#fff";
    ctx.textBaseline = "alphabetic";
    l.lines.forEach(function(line, i) {
      var x = t.align === 1 ? (l.width - l.widths[i]) / 2 : t.align === 2 ? l.width - l.widths[i] : 0;
      ctx.fillText(line, x, i * l.lineHeight + l.ascent);
    });
    this.upload(id, c);
  },

  // Where the game's content lies in the canvas, in CSS pixels, as the host
  // fits it (told whenever that changes: a turned phone, full screen on or off).
  content: null,
  fitted: function(x, y, w, h) {
    this.content = {x: x, y: y, width: w, height: h};
    document.body.dataset.content = [x, y, w, h].map(function(v) { return Math.round(v * 100) / 100; }).join(" ");
    FQScreen.place();
  },

  width: 1,
  height: 1,
  frames: 0,  // frames drawn, for whoever looks in
  begin: function(w, h) {
    this.frames++;
    this.width = w;
    this.height = h;
    this.gl.viewport(0, 0, w, h);
    this.gl.uniform2f(this.uSize, w, h);
  },

  clear: function(r, g, b, a) {
    var gl = this.gl;
    gl.disable(gl.SCISSOR_TEST);
    gl.clearColor(r, g, b, a);
    gl.clear(gl.COLOR_BUFFER_BIT);
  },

  // What is drawn from now on shows only within the box of x, y, w, h
  // pixels from the canvas's top left (WebGL counts from its bottom left),
  // or anywhere when `on` is false.
  clip: function(on, x, y, w, h) {
    var gl = this.gl;
    if (!on) { gl.disable(gl.SCISSOR_TEST); return; }
    gl.enable(gl.SCISSOR_TEST);
    gl.scissor(x, this.height - y - h, w, h);
  },

  draw: function(id, add, vertices, count) {
    var entry = this.textures[id], gl = this.gl;
    if (!entry || !entry.tex) return;
    gl.bindTexture(gl.TEXTURE_2D, entry.tex);
    if (add) gl.blendFuncSeparate(gl.ONE, gl.ONE, gl.ZERO, gl.ONE);
    else gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
    gl.bufferData(gl.ARRAY_BUFFER, vertices, gl.STREAM_DRAW);
    gl.drawArrays(gl.TRIANGLES, 0, count);
  },

  // Waits until every call sent so far has been drawn: a read of one pixel
  // returns only once the GPU process has run them all (the benchmark's
  // frames end with it; the game's own never do).
  finishDrawing: function() {
    var gl = this.gl;
    if (!this.pixel) this.pixel = new Uint8Array(4);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, this.pixel);
  },

  // The benchmark's hook (?bench, see web_main.cpp), in steps that its
  // driver (bench/web/web_bench.mjs) takes one by one: setUp() plays the
  // scenario up to the swap, advance(n) runs n frames undrawn, frames(n,
  // played) runs n frames at animation frames, each drawn (and played first
  // when `played`) and timed, and resolves to their times.
  bench: {
    setUp: function() {
      return Promise.resolve(Module.ccall("fq_web_bench_setup", "number", [], [], {async: true})).then(function(ok) {
        if (!ok) throw new Error(FQPage.bench.report().error);
      });
    },
    advance: function(n) {
      return Promise.resolve(Module.ccall("fq_web_bench_advance", null, ["number"], [n], {async: true}));
    },
    frames: function(n, played) {
      return new Promise(function(done) {
        var left = n;
        var next = function() {
          if (left-- === 0) { done(FQPage.bench.report()); return; }
          Module._fq_web_bench_frame(played ? 1 : 0);
          requestAnimationFrame(next);
        };
        requestAnimationFrame(next);
      });
    },
    report: function() { return JSON.parse(Module.UTF8ToString(Module._fq_web_bench_report())); },
  },

  // The documents folder in the browser's storage: IndexedDB through
  // Emscripten's IDBFS, read in before the game starts.
  persistent: false,
  syncing: false,
  again: false,
  saves: 0,
  mountDocuments: function() {
    var self = this, FS = Module.FS;
    FS.mkdir(this.documentsDir);
    FS.mount(FS.filesystems.IDBFS, {}, this.documentsDir);
    return new Promise(function(resolve) {
      FS.syncfs(true, function(e) {
        if (e) console.warn("the saved documents could not be read: " + e);
        self.persistent = true;
        resolve();
      });
    });
  },

  // Stores the documents folder as it stands (one IndexedDB transaction, so
  // a page closed meanwhile keeps the earlier whole copy); a change made
  // while a store is under way is stored after it.
  persist: function() {
    if (!this.persistent) return;
    if (this.syncing) { this.again = true; return; }
    this.syncing = true;
    var self = this;
    Module.FS.syncfs(false, function(e) {
      self.syncing = false;
      if (e) console.warn("the documents could not be stored: " + e);
      if (self.again) { self.again = false; self.persist(); }
      else document.body.dataset.stored = String(++self.saves);
    });
  },

  // The browser's way back (a phone's back key) is the game's "back": the
  // page keeps a step of history of its own and takes it again each time.
  // Once the game has ended, back leaves the page.
  catchBack: function() {
    history.pushState({fizzlum: true}, "");
    window.addEventListener("popstate", function() {
      if (document.body.dataset.quit) { history.back(); return; }
      Module._fq_web_history_back();
      history.pushState({fizzlum: true}, "");
    });
  },

  // Starts the page: ?script=ADDRESS runs that driver script on the virtual
  // clock (&seed=N as --seed) and writes its lines into #driver-out;
  // &setting=NAME=VALUE (with or without a script) is --setting NAME=VALUE.
  start: function() {
    var self = this, query = new URLSearchParams(location.search);
    var canvas = document.getElementById("canvas");
    var scriptAddress = query.get("script");
    // The benchmark's hook (bench/web/): the game stepped, drawn, and timed.
    var bench = query.get("bench") !== null;
    var out = document.getElementById("driver-out"), err = document.getElementById("driver-err");
    var runtime = new Promise(function(resolve) {
      window.Module = {
        canvas: canvas,
        noInitialRun: true,
        onRuntimeInitialized: resolve,
        print: function(line) {
          if (scriptAddress) out.textContent += line + "\n";
          else console.log(line);
        },
        printErr: function(line) {
          if (err) err.textContent += line + "\n";
          console.warn(line);
        },
      };
    });
    // A driver run that breaks after it has slept (a wait for the network)
    // breaks in a timer's callback, out of reach of the catch below: it ends
    // as failed all the same, rather than never.
    var fail = function(e) {
      if (err) err.textContent += String((e && e.stack) || e) + "\n";
      if (!document.body.dataset.driverStatus) document.body.dataset.driverStatus = "failed";
    };
    if (scriptAddress) window.addEventListener("error", function(event) { fail(event.error || event.message); });
    var script = scriptAddress ? fetch(scriptAddress).then(function(r) {
      if (!r.ok) throw new Error("the script " + scriptAddress + " did not load: " + r.status);
      return r.text();
    }) : Promise.resolve(null);
    self.init(canvas);
    var tag = document.createElement("script");
    tag.src = "game.js";
    document.body.appendChild(tag);
    Promise.all([runtime, self.loadFonts(), script]).then(function(got) {
      // A driver run starts from an empty documents folder in memory, as a
      // native run on a fresh --documents folder.
      return (got[2] === null && !bench ? self.mountDocuments() : Promise.resolve()).then(function() { return got; });
    }).then(function(got) {
      var args = ["--documents", self.documentsDir, "--resources", "/res"];
      // &setting=NAME=VALUE, as many as wanted, as the desktop's --setting.
      query.getAll("setting").forEach(function(s) { args.push("--setting", s); });
      if (bench) {
        args.unshift("--bench");
        var benchSeed = query.get("seed");
        if (benchSeed !== null) args.push("--seed", benchSeed);
      } else if (got[2] !== null) {
        Module.FS.writeFile("/script.txt", got[2]);
        args.push("--headless", "--script", "/script.txt");
        var seed = query.get("seed");
        if (seed !== null) args.push("--seed", seed);
      }
      // A driver run is headless: its sound is only the game's clock, and
      // it is not played, so it asks for no full screen; nor does a bench.
      if (got[2] === null && !bench) {
        FQAudio.open();
        FQScreen.open();
      }
      // A driver run sets data-driver-status itself when it ends (it may
      // sleep, waiting for the network, and callMain return before that);
      // one that cannot start says so at once.
      var status = Module.callMain(args);
      if (got[2] !== null) {
        if (status !== 0 && status !== undefined && !document.body.dataset.driverStatus)
          document.body.dataset.driverStatus = String(status);
      } else if (!bench) {
        self.catchBack();
      }
      document.body.dataset.started = "1";
    }).catch(function(e) {
      fail(e);
      console.error(e);
    });
  },
};

// Full screen in a browser tab. Launched from the home screen the page has
// it already (the manifest's "display": "fullscreen"); in a tab the browser
// grants it only on a touch, a click or a key. So the end of the first touch
// on the page asks for it, as a phone player expects of a game, and a small
// control in a bar the letterbox leaves beside the game asks again after the
// player has left it by the browser's own way (a back gesture, Escape), which
// no later touch overrides. Neither takes a touch from the game: the control
// lies outside the content, and the first touch goes to the game as any
// other, the new size fitted from the next frame on.
var FQScreen = {
  control: null,
  had: false,   // full screen has been had since the page loaded
  asked: 0,     // requests made
  size: 32,     // the control's side, and its margin, in CSS pixels
  margin: 6,

  element: function() { return document.fullscreenElement || document.webkitFullscreenElement || null; },
  // Full screen as the page was launched (from the home screen).
  launched: function() {
    return matchMedia("(display-mode: fullscreen)").matches || matchMedia("(display-mode: standalone)").matches;
  },

  open: function() {
    var root = document.documentElement, self = this;
    if (!(document.fullscreenEnabled || document.webkitFullscreenEnabled) ||
        !(root.requestFullscreen || root.webkitRequestFullscreen)) return;
    this.control = document.getElementById("fullscreen");
    if (!this.control) return;
    this.control.addEventListener("click", function(e) {
      e.preventDefault();
      self.ask();
    });
    document.addEventListener("touchend", function(e) {
      if (!self.had && !self.element() && !self.launched() && e.target !== self.control) self.ask();
    }, {capture: true, passive: true});
    ["fullscreenchange", "webkitfullscreenchange"].forEach(function(name) {
      document.addEventListener(name, function() {
        if (self.element()) self.had = true;
        document.body.dataset.fullscreen = self.element() ? "1" : "0";
        self.place();
      });
    });
    this.place();
  },

  ask: function() {
    var root = document.documentElement, request = root.requestFullscreen || root.webkitRequestFullscreen;
    if (this.element()) return;
    document.body.dataset.fullscreenAsked = String(++this.asked);
    var granted = function() {
      // A phone held upright, as the game is laid out; where the browser
      // will not lock it, the letterbox fits whatever way it is turned.
      if (screen.orientation && screen.orientation.lock) screen.orientation.lock("portrait").catch(function() {});
    };
    var refused = function(e) { document.body.dataset.fullscreenRefused = (e && e.name) || "refused"; };
    try {
      var p = request.call(root, {navigationUI: "hide"});
      if (p && p.then) p.then(granted, refused);
    } catch (e) {
      refused(e);
    }
  },

  // Shows the control in the middle of the bar above the content, at its
  // right end, or failing room there at the top of the bar on the right;
  // with no bar wide enough it would cover the game, and is not shown.
  place: function() {
    var c = this.control, box = FQPage.content;
    if (!c) return;
    var show = !!box && !this.element() && !this.launched();
    if (show) {
      var area = document.getElementById("canvas").getBoundingClientRect();
      var room = this.size + 2 * this.margin;
      var above = box.y, right = area.width - box.x - box.width;
      if (above >= room) {
        c.style.left = (area.left + area.width - this.size - this.margin) + "px";
        c.style.top = (area.top + (above - this.size) / 2) + "px";
      } else if (right >= room) {
        c.style.left = (area.left + box.x + box.width + (right - this.size) / 2) + "px";
        c.style.top = (area.top + this.margin) + "px";
      } else {
        show = false;
      }
    }
    c.hidden = !show;
  },
};

// The page's network, for the C side (web_library.js): fetches under a
// number whose head, body pieces and end are reported as they come, and the
// connectivity probe. See web_http.cpp and web_net.cpp for the rules.
var FQNet = {
  running: {},

  // 0 when started; 1 when `url` is not an absolute address, 2 when it is
  // not http or https. `report` has head(status, statedLength) and
  // data(bytes), each false to stop, and end(how): 0 the whole body came,
  // 1 timed out, 2 a network error, 3 a redirect, 4 stopped by a report.
  fetch: function(id, url, headMs, totalMs, report) {
    var address;
    try { address = new URL(url); } catch (e) { return 1; }
    if (address.protocol !== "http:" && address.protocol !== "https:") return 2;
    var self = this, controller = new AbortController(), why = 0, over = false;
    var stop = function(how) {
      if (over) return;
      why = how;
      controller.abort();
    };
    // The head within the connect time-out, everything within the total.
    var headTimer = setTimeout(function() { stop(1); }, headMs);
    var totalTimer = setTimeout(function() { stop(1); }, totalMs);
    var quiet = function() {
      over = true;
      clearTimeout(headTimer);
      clearTimeout(totalTimer);
      delete self.running[id];
    };
    var finish = function(how) {
      if (over) return;
      quiet();
      report.end(how);
    };
    this.running[id] = function() {
      quiet();
      controller.abort();
    };
    fetch(address.href, {redirect: "manual", cache: "no-store", credentials: "omit", signal: controller.signal})
      .then(function(r) {
        clearTimeout(headTimer);
        if (over) return;
        if (r.type === "opaqueredirect") { stop(3); finish(3); return; }
        var length = r.headers.get("Content-Length");
        var stated = length !== null && /^\s*\d+\s*$/.test(length) ? Number(length) : -1;
        if (!report.head(r.status, stated)) { stop(4); finish(4); return; }
        var reader = r.body.getReader();
        var next = function() {
          return reader.read().then(function(part) {
            if (over) return;
            if (part.done) { finish(0); return; }
            if (!report.data(part.value)) { stop(4); finish(4); return; }
            return next();
          });
        };
        return next();
      })
      .catch(function() { finish(why || 2); });
    return 0;
  },

  // Drops a fetch: no report comes from it any more.
  cancel: function(id) {
    var drop = this.running[id];
    if (drop) drop();
  },

  // Can the probe's host be reached? A HEAD of its root (see web_net.cpp),
  // `done(reachable)` called once, within timeoutMs.
  probe: function(host, port, timeoutMs, done) {
    var secure = port === 443 || location.protocol === "https:";
    var name = host.indexOf(":") >= 0 && host.charAt(0) !== "[" ? "[" + host + "]" : host;
    var standard = secure ? port === 443 || port === 80 : port === 80;
    var url;
    try { url = new URL((secure ? "https://" : "http://") + name + (standard ? "" : ":" + port) + "/"); } catch (e) { url = null; }
    if (!url) { setTimeout(function() { done(false); }, 0); return; }
    var controller = new AbortController(), over = false;
    var end = function(ok) {
      if (over) return;
      over = true;
      clearTimeout(timer);
      controller.abort();
      done(ok);
    };
    var timer = setTimeout(function() { end(false); }, timeoutMs);
    fetch(url.href, {method: "HEAD", mode: "no-cors", redirect: "manual", cache: "no-store", credentials: "omit",
                     signal: controller.signal})
      .then(function() { end(true); }, function() { end(false); });
  },
};
