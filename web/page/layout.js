// The screen on the page's canvas at the device's own pixels, the PC's
// pixels drawn nearest-neighbour so that every edge stays sharp: at the
// largest whole multiple of them that fits, in the 4:3 shape of the PC's
// monitor. Where device pixels are small (two or more to a CSS pixel, as on
// a phone) it fills what fits instead: a pixel one device pixel wider than
// its neighbour is too small to see there, and the larger screen is what
// makes 80 columns readable.
export function show_screen() {
  const view = document.getElementById('view');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  // The PC's own pixels, as the program last showed them.
  const pixels = document.createElement('canvas');
  const pixels_context = pixels.getContext('2d');
  pixels.width = pixels.height = 0;
  // The monitor's height to its width.
  const shape = 3 / 4;

  let frame = 0;
  function draw_now() {
    frame = 0;
    context.imageSmoothingEnabled = false;
    context.drawImage(pixels, 0, 0, canvas.width, canvas.height);
  }
  // Once a frame at most: a program may show many pictures in one task, and
  // scaling each costs more than making it.
  function draw() {
    if (!frame)
      frame = requestAnimationFrame(draw_now);
  }

  // In device pixels: the largest box of the monitor's shape in `width` by
  // `height`.
  function screen_size(width, height, ratio) {
    const step = pixels.width;
    const fit = Math.min(width / step, height / (step * shape));
    const wide = fit >= 1 && ratio < 2 ? Math.floor(fit) * step :
                                         Math.floor(Math.min(width, height / shape));
    return [wide, Math.floor(wide * shape)];
  }

  function place() {
    if (!pixels.width)
      return;
    const ratio = window.devicePixelRatio || 1;
    const box = view.getBoundingClientRect();
    const room = [Math.floor(box.width * ratio), Math.floor(box.height * ratio)];
    const [width, height] = screen_size(room[0], room[1], ratio);
    // Centred on whole device pixels of the page, so that nothing between
    // the canvas and the glass resamples it.
    const left = Math.round(box.left * ratio + (room[0] - width) / 2);
    const top = Math.round(box.top * ratio + (room[1] - height) / 2);
    canvas.style.left = `${left / ratio - box.left}px`;
    canvas.style.top = `${top / ratio - box.top}px`;
    canvas.style.width = `${width / ratio}px`;
    canvas.style.height = `${height / ratio}px`;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      draw();
    }
  }
  new ResizeObserver(place).observe(view);
  // A window moved to a screen of other pixels keeps its size in CSS pixels.
  (function watch_ratio() {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`)
        .addEventListener('change', () => {
          place();
          watch_ratio();
        }, {once: true});
  })();

  return {
    canvas,
    show(rgba, width, height) {
      if (pixels.width !== width || pixels.height !== height) {
        pixels.width = width;
        pixels.height = height;
        place();
      }
      const data = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
      pixels_context.putImageData(new ImageData(data, width, height), 0, 0);
      draw();
    },
  };
}
