// The game's screen on the page: the 640 x 480 picture fitted whole into the visible part of
// the page, placed and scaled in whole device pixels.
'use strict';

// Where the picture goes in a visible area of `width` x `height` device pixels: the largest
// whole scale where it fills at least 90 % of the limiting side (crisp); otherwise, as on a
// phone or in a very small window, scaled to fill that side exactly. Centred, on whole pixels.
function fitScreenPicture(width, height) {
  const WIDTH = 640;
  const HEIGHT = 480;
  const exact = Math.min(width / WIDTH, height / HEIGHT);
  const whole = Math.floor(exact);
  let pictureWidth;
  let pictureHeight;
  if (whole >= 1 && whole >= 0.9 * exact) {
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

// The canvas shows `picture` (a 640 x 480 canvas the game draws on) enlarged without
// smoothing. Its backing store is exactly the device pixels the browser gives the canvas's
// box, so the browser draws it one to one: a box sized in CSS pixels lands on fractions of a
// device pixel at ratios like 1.25, and would be resampled with grey edges.
function createScreenView(canvas, picture) {
  const context = canvas.getContext('2d', {alpha: false});
  // The fit last chosen, in device pixels, and the picture's rectangle in the backing store.
  let fitted = null;
  let drawn = {left: 0, top: 0, width: 0, height: 0};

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
    fitted = fitScreenPicture(Math.round(area.width * ratio), Math.round(area.height * ratio));
    canvas.style.left = `${area.left + fitted.left / ratio}px`;
    canvas.style.top = `${area.top + fitted.top / ratio}px`;
    canvas.style.width = `${fitted.width / ratio}px`;
    canvas.style.height = `${fitted.height / ratio}px`;
    // Browsers without device-pixel boxes: the nearest whole pixels.
    if (!devicePixelBoxes) resize(Math.round(fitted.width), Math.round(fitted.height));
  }

  // The backing store to the box's device pixels, and the picture drawn anew into it; a
  // whole scale keeps its exact size even where the box came out a pixel off.
  function resize(width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const exact = fitted && fitted.scale > 0;
    const pictureWidth = exact ? Math.min(width, fitted.width) : width;
    const pictureHeight = exact ? Math.min(height, fitted.height) : height;
    drawn = {
      left: Math.floor((width - pictureWidth) / 2),
      top: Math.floor((height - pictureHeight) / 2),
      width: pictureWidth,
      height: pictureHeight,
    };
    context.fillStyle = '#000';
    context.fillRect(0, 0, width, height);
    show(0, picture.height);
  }

  // Copies pixel rows [firstRow, lastRow) of the picture to the canvas. The whole picture is
  // drawn each time, clipped to the device rows that show those rows (and one more either
  // side), so every device pixel takes the same picture pixel whichever rows changed.
  function show(firstRow, lastRow) {
    if (drawn.width === 0) return;
    const perRow = drawn.height / picture.height;
    const top = drawn.top + Math.max(0, Math.floor(firstRow * perRow) - 1);
    const bottom = drawn.top + Math.min(drawn.height, Math.ceil(lastRow * perRow) + 1);
    context.save();
    context.beginPath();
    context.rect(drawn.left, top, drawn.width, bottom - top);
    context.clip();
    context.imageSmoothingEnabled = false;
    context.drawImage(picture, drawn.left, drawn.top, drawn.width, drawn.height);
    context.restore();
  }

  let devicePixelBoxes = false;
  try {
    const observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      if (box) resize(box.inlineSize, box.blockSize);
    });
    observer.observe(canvas, {box: 'device-pixel-content-box'});
    devicePixelBoxes = 'devicePixelContentBoxSize' in ResizeObserverEntry.prototype;
  } catch {
    devicePixelBoxes = false;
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
