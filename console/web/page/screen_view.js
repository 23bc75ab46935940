// The game's screen on the page: the 640 x 480 picture fitted whole into the visible part of
// the page, placed and scaled in whole device pixels.
'use strict';

// Where the picture goes in a visible area of `width` x `height` device pixels, `ratio` device
// pixels to a CSS pixel: the largest whole scale, crisp, where it fills at least 90 % of the
// limiting side or gives every screen pixel at least a CSS pixel (a desktop window, at any
// pixel ratio, keeps its black bars as it always had); otherwise, as on a phone or in a
// window smaller than the screen, scaled to fill that side exactly. Centred, on whole pixels.
function fitScreenPicture(width, height, ratio) {
  const WIDTH = 640;
  const HEIGHT = 480;
  const exact = Math.min(width / WIDTH, height / HEIGHT);
  const whole = Math.floor(exact);
  let pictureWidth;
  let pictureHeight;
  if (whole >= 1 && (whole >= 0.9 * exact || whole >= ratio)) {
    pictureWidth = WIDTH * whole;
    pictureHeight = HEIGHT * whole;
  } else if (width * HEIGHT <= height * WIDTH) {
    pictureWidth = width;
    pictureHeight = Math.min(height, Math.round(width * HEIGHT / WIDTH));
  } else {
    pictureHeight = height;
    pictureWidth = Math.min(width, Math.round(height * WIDTH / HEIGHT));
  }
  pictureWidth = Math.max(1, pictureWidth);
  pictureHeight = Math.max(1, pictureHeight);
  return {
    scale: pictureWidth === WIDTH * whole ? whole : 0,
    width: pictureWidth,
    height: pictureHeight,
    left: Math.max(0, Math.floor((width - pictureWidth) / 2)),
    top: Math.max(0, Math.floor((height - pictureHeight) / 2)),
  };
}

// The canvas covers the visible part of the page and shows `frame` (the game's 640 x 480
// ImageData) in it, enlarged without smoothing. Its backing store is the device pixels of
// that area, so the browser draws it one to one, and the picture is placed inside it on whole
// device pixels: a canvas the picture's own size would need a place and size in fractions of
// a CSS pixel at ratios like 1.25 or 1.75, which the browser rounds and then resamples.
// The picture's place in device pixels of the canvas stands in its data-picture attribute
// ("x y width height"), for the page's tests to find it in a screenshot.
function createScreenView(canvas, frame) {
  const context = canvas.getContext('2d', {alpha: false});
  const source = new Uint32Array(frame.data.buffer);
  // The picture's rectangle in the backing store, the enlarged picture, and for each of its
  // device columns and rows the picture's column and row it shows.
  let drawn = null;
  let scaled = null;
  let columnOf = null;
  let rowOf = null;
  // Below one device pixel a screen pixel, the browser shrinks the picture with smoothing,
  // which keeps thin strokes as grey where leaving pixels out would drop them.
  let shrink = null;

  // The visible part of the page: above the soft keyboard when it is up. A player who has
  // zoomed in with two fingers keeps the zoom: then the page's own viewport counts.
  function visibleArea() {
    const view = window.visualViewport;
    if (view && view.scale <= 1.01) {
      return {left: view.offsetLeft, top: view.offsetTop, width: view.width, height: view.height};
    }
    return {left: 0, top: 0, width: document.documentElement.clientWidth,
      height: window.innerHeight};
  }

  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const area = visibleArea();
    canvas.style.left = `${area.left}px`;
    canvas.style.top = `${area.top}px`;
    canvas.style.width = `${area.width}px`;
    canvas.style.height = `${area.height}px`;
    // Until the browser tells the box's device pixels (or where it cannot), the nearest.
    resize(Math.round(area.width * ratio), Math.round(area.height * ratio));
  }

  // The backing store to `width` x `height` device pixels, and the picture fitted and drawn
  // anew into it.
  function resize(width, height) {
    width = Math.max(1, width);
    height = Math.max(1, height);
    const place = fitScreenPicture(width, height, window.devicePixelRatio || 1);
    if (canvas.width === width && canvas.height === height && drawn &&
        drawn.left === place.left && drawn.top === place.top && drawn.width === place.width) {
      return;
    }
    canvas.width = width;
    canvas.height = height;
    drawn = place;
    canvas.dataset.picture = `${place.left} ${place.top} ${place.width} ${place.height}`;
    // Each device pixel shows the picture pixel under its centre.
    columnOf = Uint32Array.from({length: place.width},
        (_, x) => Math.min(frame.width - 1, Math.floor((x + 0.5) * frame.width / place.width)));
    rowOf = Uint32Array.from({length: place.height},
        (_, y) => Math.min(frame.height - 1, Math.floor((y + 0.5) * frame.height / place.height)));
    scaled = place.width < frame.width ? null : new ImageData(place.width, place.height);
    context.fillStyle = '#000';
    context.fillRect(0, 0, width, height);
    show(0, frame.height);
  }

  // Copies pixel rows [firstRow, lastRow) of `frame` to the canvas.
  function show(firstRow, lastRow) {
    if (!drawn) return;
    if (!scaled) {
      if (!shrink) {
        shrink = document.createElement('canvas');
        shrink.width = frame.width;
        shrink.height = frame.height;
      }
      shrink.getContext('2d').putImageData(frame, 0, 0);
      context.imageSmoothingEnabled = true;
      context.imageSmoothingQuality = 'high';
      context.drawImage(shrink, drawn.left, drawn.top, drawn.width, drawn.height);
      return;
    }
    const target = new Uint32Array(scaled.data.buffer);
    const width = drawn.width;
    let first = -1;
    let last = -1;
    for (let y = 0; y < drawn.height; ++y) {
      const row = rowOf[y];
      if (row < firstRow || row >= lastRow) continue;
      if (first < 0) first = y;
      last = y + 1;
      const from = row * frame.width;
      const to = y * width;
      for (let x = 0; x < width; ++x) target[to + x] = source[from + columnOf[x]];
    }
    if (first >= 0) context.putImageData(scaled, drawn.left, drawn.top, 0, first, width, last - first);
  }

  try {
    new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      const css = entry.contentBoxSize && entry.contentBoxSize[0];
      const ratio = window.devicePixelRatio || 1;
      // Trusted only where it is about the CSS size times the ratio: a browser emulating
      // another ratio (a developer's device mode, a test's) may give CSS pixels here.
      if (box && css && Math.abs(box.inlineSize - css.inlineSize * ratio) <= 1 &&
          Math.abs(box.blockSize - css.blockSize * ratio) <= 1) {
        resize(box.inlineSize, box.blockSize);
      }
    }).observe(canvas, {box: 'device-pixel-content-box'});
  } catch {
    // No device pixel boxes: the nearest whole pixels stand.
  }

  window.addEventListener('resize', fit);
  if (window.visualViewport) {
    // The soft keyboard opening or closing, and the view moving over the page.
    window.visualViewport.addEventListener('resize', fit);
    window.visualViewport.addEventListener('scroll', fit);
  }
  document.addEventListener('fullscreenchange', fit);
  // Moving to a screen of another pixel density (or zooming) changes the device pixel ratio.
  const watchRatio = () => {
    window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`)
        .addEventListener('change', () => {
          fit();
          watchRatio();
        }, {once: true});
  };
  watchRatio();
  fit();
  return {show};
}
