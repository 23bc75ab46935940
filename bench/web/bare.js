// The bare page the game's page is measured beside: a 640 x 480 canvas image, grey on black,
// drawn whole 30 times a second and nothing else.
'use strict';

(() => {
  const context = document.getElementById('screen').getContext('2d', {alpha: false});
  const image = new ImageData(640, 480);
  for (let i = 0; i < image.data.length; i += 4) {
    const grey = ((i >> 2) % 640) % 8 < 4 && ((i >> 2) / 640 | 0) % 16 < 12 ? 170 : 0;
    image.data[i] = image.data[i + 1] = image.data[i + 2] = grey;
    image.data[i + 3] = 255;
  }
  setInterval(() => context.putImageData(image, 0, 0), 1000 / 30);
})();
