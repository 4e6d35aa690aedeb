'use strict';
// The page around edgescope's program: it hands the program its picture as
// "1.jpg", shows its console, and gives it windows: canvases with their
// captions and sliders, whose events it queues for the program's key wait.
// Where the page is cross-origin isolated it runs the build on a pool of
// threads, elsewhere the single-threaded one.
(() => {
  const state = window.edgescope = {
    build: self.crossOriginIsolated ? 'edgescope-threads' : 'edgescope-single',
    status: 'loading',   // then 'running', then 'ended'
    exitStatus: null,
    waiting: false,      // the program waits for input, with none queued
    interactiveAt: null, // ms after navigation that it first waited
  };
  // The page's own texts, in Chinese where the browser prefers it to
  // English, else in English; the program's texts stay as they are.
  const texts = {
    en: {
      lang: 'en',
      choose: 'Choose a picture',
      hint: 'or drop one on the page',
      loading: 'Loading…',
      running: 'Running: q ends it.',
      ended: (status) => `Ended (exit status ${status}).`,
      failed: (reason) => `Could not start: ${reason}`,
      quit: 'Quit (q)',
      again: 'Start again',
      readout: (readout) => readout,
      meaning: (meaning) => meaning,
      help: 'Help',
      helpLabel: 'Help: what the windows show',
      close: 'Close',
      helpItems: [
        ['【原始图】', 'The picture: the bundled 1.jpg, or the one you chose.'],
        ['【效果图】Canny边缘检测', 'Canny\'s edges, in the picture\'s colours, black elsewhere. ' +
         'The detector works on the picture made gray and blurred 3×3. The slider sets its ' +
         'low threshold, 0 to 120; the high threshold is three times it, and both show beside ' +
         'the slider.'],
        ['【效果图】Sobel边缘检测', 'Per colour channel, the mean of the absolute Sobel ' +
         'derivatives in x and in y. The slider sets the kernel\'s aperture: levels 0, 1, 2 ' +
         'and 3 are apertures 1, 3, 5 and 7.'],
        ['【效果图】Scharr滤波器', 'The same with Scharr\'s 3×3 derivatives.'],
        ['Zoom and pan', 'The wheel, or two fingers pinching, zooms all four windows about ' +
         'the pointer or the fingers. A drag, or one finger, pans. A double click, or a double ' +
         'tap, shows the whole picture again.'],
        ['The readout', 'With the pointer over a window (on a touch screen, a finger held ' +
         'still), every window marks the same picture pixel and reads its own value there: ' +
         'B, G and R are the blue, green and red channels; the Canny view says edge or no ' +
         'edge. Below 1:1 a window pixel shows the mean of the picture pixels it covers: ' +
         '"mean of N", and in the Canny view how many of them are edges. Then the pixel\'s ' +
         'place, "at x, y", and the zoom.'],
        ['Why this value', 'From 1:1 up each view says what makes its value. Canny: the ' +
         'gradient |dx| + |dy| of the blurred gray picture, its direction (0°, 45°, 90° or ' +
         '135° from x towards y, down), the thresholds, and the verdict: strong (above high, ' +
         'an edge); weak (above low), kept if it joins a strong edge, dropped if it joins ' +
         'none; suppressed by a larger neighbour along its direction; or below low. Sobel ' +
         'and Scharr: the signed derivatives dx and dy per channel, whose absolute values ' +
         '(at most 255 each) the value is the mean of, and the kernel.'],
        ['Keys', 'q, or the Quit button, ends the program, and Start again runs it again. A ' +
         'slider with the focus moves by the arrow keys, Page Up and Page Down, Home and End. ' +
         'No other key does anything.'],
      ],
    },
    zh: {
      lang: 'zh-CN',
      choose: '选择图片',
      hint: '或把图片拖到页面上',
      loading: '正在加载…',
      running: '运行中：按 q 结束。',
      ended: (status) => `已结束（退出状态 ${status}）。`,
      failed: (reason) => `无法启动：${reason}`,
      quit: '结束 (q)',
      again: '重新开始',
      // The program's readout (display/pointer.h) in Chinese words.
      readout: (readout) => readout
        .replace(/^no edge in (\d+)/, '$1 个像素中无边缘')
        .replace(/^(\d+) edges? of (\d+), mean /, '$2 个像素中 $1 个边缘，均值 ')
        .replace(/^mean of (\d+): /, '$1 个像素的均值 ')
        .replace(/^no edge/, '无边缘')
        .replace(/^edge /, '边缘 ')
        .replace(/; gradient (\d+), (\d+)°; low (\d+), high (\d+): /,
                 '；梯度 $1，方向 $2°；低阈值 $3，高阈值 $4：')
        .replace(/：below low/, '：低于低阈值')
        .replace(/：suppressed by (\d+) at (\d+, \d+)/, '：被 $2 处的 $1 抑制')
        .replace(/：strong/, '：强边缘')
        .replace(/：weak, joins a strong edge/, '：弱边缘，连到强边缘')
        .replace(/：weak, joins none/, '：弱边缘，未连到强边缘')
        .replace(/; (dx B -?\d+ G -?\d+ R -?\d+), (dy B -?\d+ G -?\d+ R -?\d+); /,
                 '；$1，$2；')
        .replace(/；Sobel aperture (\d+), delta (\d+)/, '；Sobel 孔径 $1，增量 $2')
        .replace(/  at (\d+, \d+)  /, '  位于 $1  '),
      meaning: (meaning) => meaning
        .replace(/^low (\d+), high (\d+)$/, '低阈值 $1，高阈值 $2')
        .replace(/^aperture (\d+)$/, '孔径 $1'),
      help: '帮助',
      helpLabel: '帮助：各窗口显示什么',
      close: '关闭',
      helpItems: [
        ['【原始图】', '原图：自带的 1.jpg，或你选择的图片。'],
        ['【效果图】Canny边缘检测', 'Canny 检测到的边缘，以原图的颜色显示，其余为黑色。检测器先把图片转为灰度并做 3×3 ' +
         '均值模糊。滑动条设定低阈值（0 到 120），高阈值是它的三倍，两者都显示在滑动条旁。'],
        ['【效果图】Sobel边缘检测', '每个颜色通道上，x 与 y 方向 Sobel 导数绝对值的平均。滑动条设定核的孔径：' +
         '级别 0、1、2、3 对应孔径 1、3、5、7。'],
        ['【效果图】Scharr滤波器', '同上，用 Scharr 的 3×3 导数。'],
        ['缩放与平移', '滚轮或双指捏合，以指针或手指为中心同时缩放四个窗口。拖动或单指滑动平移。双击或双击触摸' +
         '重新显示整张图片。'],
        ['读数', '指针停在某个窗口上（触摸屏上按住手指不动）时，四个窗口标记同一个像素，并各自显示该处的值：' +
         'B、G、R 为蓝、绿、红通道；Canny 窗口显示“边缘”或“无边缘”。小于 1:1 时，一个窗口像素显示它所覆盖' +
         '的图像像素的均值（“N 个像素的均值”），Canny 窗口还显示其中有几个边缘。最后是像素的位置（“位于 x, y”）' +
         '和缩放比例。'],
        ['为什么是这个值', '1:1 及以上时，各视图说明其值的由来。Canny：模糊后灰度图的梯度 |dx| + |dy|、' +
         '其方向（自 x 轴向下方 y 轴的 0°、45°、90° 或 135°）、两个阈值和判定：强边缘（高于高阈值，' +
         '是边缘）；弱边缘（高于低阈值），连到强边缘则保留，未连到则舍弃；被其方向上更大的邻点抑制；' +
         '或低于低阈值。Sobel 和 Scharr：每个通道的带符号导数 dx 和 dy（值为其绝对值的均值，各自最多 ' +
         '255），以及所用的核。'],
        ['按键', '按 q 或“结束”按钮结束程序，“重新开始”再次运行。获得焦点的滑动条可用方向键、Page Up、' +
         'Page Down、Home 和 End 移动。其他按键不起作用。'],
      ],
    },
  };
  const preferred = (navigator.languages || [navigator.language]).map((tag) => tag.toLowerCase())
                        .find((tag) => /^(zh|en)\b/.test(tag));
  const text = texts[preferred && preferred.startsWith('zh') ? 'zh' : 'en'];
  document.documentElement.lang = text.lang;
  document.getElementById('choose').firstChild.textContent = text.choose;
  document.getElementById('hint').textContent = text.hint;
  const quitButton = document.getElementById('quit');
  quitButton.textContent = text.quit;
  const againButton = document.getElementById('again');
  againButton.textContent = text.again;
  // The help, a dialog behind the "?" button.
  const help = document.getElementById('help');
  const helpButton = document.getElementById('help-button');
  helpButton.setAttribute('aria-label', text.helpLabel);
  helpButton.title = text.helpLabel;
  document.getElementById('help-title').textContent = text.help;
  document.getElementById('help-close').textContent = text.close;
  document.getElementById('help-text').append(...text.helpItems.flatMap(([term, meaning]) => [
    Object.assign(document.createElement('dt'), {textContent: term}),
    Object.assign(document.createElement('dd'), {textContent: meaning})]));
  helpButton.addEventListener('click', () => help.showModal());
  document.getElementById('help-close').addEventListener('click', () => help.close());

  const grid = document.getElementById('windows');
  const consolePanel = document.getElementById('console');
  const statusText = document.getElementById('status');
  statusText.textContent = text.loading;
  const windows = [];
  const events = [];
  let wake = null;
  let coloured = false;

  function queue(event) {
    if (state.status !== 'running')
      return;
    events.push(event);
    if (wake) {
      // As a task of its own, after the input that is queued behind this
      // event: the program takes it all at once, as on the desktop.
      const resume = wake;
      wake = null;
      setTimeout(resume);
    }
  }

  // The room of each window, as the page's layout gives it; measured
  // again once the browser's window or the panels above the windows change.
  let room = null;
  const roomChanged = () => {
    room = null;
    queue(['room', 0, 0, 0, 0, 0]);
  };
  addEventListener('resize', roomChanged);
  const panels = new ResizeObserver(roomChanged);
  panels.observe(document.querySelector('header'));
  panels.observe(consolePanel);

  // What the program's window and console layers call.
  const page = {
    openWindow(title) {
      const cell = document.createElement('figure');
      cell.className = 'window';
      cell.dataset.title = title;
      const caption = document.createElement('figcaption');
      const titleLine = Object.assign(document.createElement('span'),
                                      {className: 'title', textContent: title});
      const readoutLine = Object.assign(document.createElement('span'), {className: 'readout'});
      caption.append(titleLine, readoutLine);
      // An image named by its title, described by its readout.
      const canvas = Object.assign(document.createElement('canvas'), {width: 0, height: 0});
      canvas.setAttribute('role', 'img');
      canvas.setAttribute('aria-label', title);
      cell.append(caption, canvas);
      grid.append(cell);
      windows.push({cell, caption, readoutLine, canvas, context: canvas.getContext('2d')});
      return windows.length - 1;
    },
    showImage(index, rgba, width, height, x, y, partWidth, partHeight) {
      const {canvas, context} = windows[index];
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        canvas.style.width = `${width}px`;
        canvas.style.height = `${height}px`;
      }
      // A copy: ImageData takes no view of shared memory.
      context.putImageData(new ImageData(new Uint8ClampedArray(rgba), partWidth, partHeight),
                           x, y);
    },
    // The caption is the title, then two spaces and the readout: the title
    // stays on its line, the readout goes on its own.
    setCaption(index, caption) {
      const {cell, readoutLine, canvas} = windows[index];
      const readout = text.readout(caption.slice(cell.dataset.title.length).trim());
      readoutLine.textContent = readout ? `  ${readout}` : '';
      if (readout)
        canvas.setAttribute('aria-description', readout);
      else
        canvas.removeAttribute('aria-description');
    },
    createSlider(index, label, maximum, level, meanings) {
      const row = document.createElement('label');
      row.className = 'slider';
      const input = Object.assign(document.createElement('input'),
                                  {type: 'range', min: 0, max: maximum, step: 1, value: level});
      // Named for its window too: two sliders have the same label.
      input.setAttribute('aria-label', `${windows[index].cell.dataset.title} ${label}`);
      // The level, then what it sets, as the desktop's label gives them.
      const value = document.createElement('output');
      const show = (at) => {
        value.textContent = `${at}  ${text.meaning(meanings[at])}`;
        input.setAttribute('aria-valuetext', value.textContent);
      };
      show(level);
      // As wide as its widest text, so that the slider keeps its place; a
      // Chinese character takes two digits' width.
      const width = (shown) => [...shown].reduce((sum, c) => sum + (c > '\u2e80' ? 2 : 1), 0);
      value.style.minWidth = `${Math.max(...meanings.map((meaning, at) =>
        width(`${at}  ${text.meaning(meaning)}`)))}ch`;
      row.append(label, value, input);
      windows[index].cell.append(row);
      input.addEventListener('input', () => {
        show(input.value);
        queue(['slider', index, Number(input.value), 0, 0, 0]);
      });
    },
    attachMouse(index) {
      const canvas = windows[index].canvas;
      const at = (event) => {
        const box = canvas.getBoundingClientRect();
        return [Math.floor((event.clientX - box.left) * canvas.width / box.width),
                Math.floor((event.clientY - box.top) * canvas.height / box.height)];
      };
      const touch = touchGestures(index, canvas, at);
      canvas.addEventListener('pointerdown', (event) => {
        if (event.pointerType === 'touch')
          return touch.down(event);
        if (event.button !== 0)
          return;
        canvas.setPointerCapture(event.pointerId);  // a drag goes on outside
        queue(['mouse', index, 'press', ...at(event), 'leftButton']);
      });
      canvas.addEventListener('pointermove', (event) => {
        if (event.pointerType === 'touch')
          return touch.move(event);
        queue(['mouse', index, 'move', ...at(event), event.buttons & 1 ? 'leftButton' : 0]);
      });
      canvas.addEventListener('pointerup', (event) => {
        if (event.pointerType === 'touch')
          return touch.up(event);
        if (event.button === 0)
          queue(['mouse', index, 'release', ...at(event), 0]);
      });
      canvas.addEventListener('pointercancel', (event) => {
        if (event.pointerType === 'touch')
          touch.up(event, true);
      });
      canvas.addEventListener('dblclick', (event) => {
        if (!touch.tapped())
          queue(['mouse', index, 'doubleClick', ...at(event), 'leftButton']);
      });
      canvas.addEventListener('wheel', (event) => {
        event.preventDefault();
        // A notch as on the desktop; lines and pages as Firefox counts them.
        const pixels = event.deltaY * [1, 40, 800][event.deltaMode];
        const delta = Math.max(-32768, Math.min(32767, Math.round(-pixels)));
        if (delta !== 0)
          queue(['mouse', index, 'wheel', ...at(event), wheelFlags(delta)]);
      }, {passive: false});
      canvas.addEventListener('pointerleave', () => queue(['leave', index, 0, 0, 0, 0]));
    },
    // One window's room: a column's width, and the height below the
    // console that holds the grid's two rows on the screen, or one row
    // where the grid has one column.
    windowRoom() {
      if (!room) {
        grid.style.gridTemplateColumns = '';  // columns of the last room may not fit this one
        const style = getComputedStyle(grid);
        const px = (property) => parseFloat(style[property]) || 0;
        const columns = Number(style.getPropertyValue('--columns')) || 2;
        const rows = columns === 1 ? 1 : 2;
        const top = grid.getBoundingClientRect().top + scrollY;
        const width = grid.clientWidth - px('paddingLeft') - px('paddingRight') -
                      px('columnGap') * (columns - 1);
        const height = document.documentElement.clientHeight - top - px('paddingTop') -
                       px('paddingBottom') - px('rowGap') * (rows - 1);
        room = [Math.max(0, Math.floor(width / columns)), Math.max(0, Math.floor(height / rows))];
        grid.style.gridTemplateColumns = `repeat(${columns}, ${room[0]}px)`;
      }
      return room;
    },
    // The program's numbers for the names in an event's record (its kind,
    // the window library's mouse event and flag), which it gives before it
    // takes the first event.
    eventCodes: null,
    takeEvent() {
      const event = events.shift();
      if (!event)
        return null;
      return event.map((field) => typeof field === 'string' ? page.eventCodes[field] : field);
    },
    nextEvent() {
      if (events.length)
        return Promise.resolve();
      state.waiting = true;
      if (state.interactiveAt === null)
        state.interactiveAt = performance.now();
      return new Promise((resolve) => {
        wake = () => {
          state.waiting = false;
          resolve();
        };
      });
    },
    write(text, toError) {
      const span = document.createElement('span');
      span.textContent = text;
      span.className = toError ? 'error' : coloured ? 'coloured' : '';
      consolePanel.append(span);
      consolePanel.scrollTop = consolePanel.scrollHeight;
    },
    colourConsole(on) {
      coloured = on;
      if (on)
        consolePanel.classList.add('coloured');
    },
  };

  // Fingers on a canvas, as the mouse events that the display knows: one
  // finger drags, once it has moved a little (a press, moves, a release); a
  // finger held still shows the readout there (a move without a button); a
  // double tap shows the whole picture (a double click); two fingers pinch,
  // a wheel step about their midpoint each time the distance between them
  // grows or shrinks by 1.25. A cancelled touch ends the drag.
  const holdDelay = 500;  // ms
  const moveSlop = 8;     // canvas pixels that a finger may stray and still hold or tap
  const tapGap = 300;     // ms between the taps of a double tap
  const pinchStep = 1.25;
  // The window library's flags of a wheel event: its delta in the high 16
  // bits, 120 for a notch.
  const wheelNotch = 120;
  const wheelFlags = (delta) => delta * 65536;
  function touchGestures(index, canvas, at) {
    const fingers = new Map();  // pointerId: where it is
    let first = null;           // the first finger's start: [x, y, time]
    let dragging = false, pinch = null, held = false, holding = null, lastTap = null;
    let tapEnded = 0;           // when the last tap ended, which its own dblclick follows
    const send = (kind, point, flags) => queue(['mouse', index, kind, ...point, flags]);
    const spread = () => {
      const [a, b] = [...fingers.values()];
      return [Math.hypot(a[0] - b[0], a[1] - b[1]),
              [Math.round((a[0] + b[0]) / 2), Math.round((a[1] + b[1]) / 2)]];
    };
    const stopHolding = () => {
      clearTimeout(holding);
      holding = null;
    };
    let pinchFrame = 0;
    const pinchMoved = () => {
      pinchFrame = 0;
      if (pinch === null || fingers.size !== 2)
        return;  // one finger left of a pinch does nothing until it lifts
      const [distance, middle] = spread();
      for (; distance >= pinch * pinchStep; pinch *= pinchStep)
        send('wheel', middle, wheelFlags(wheelNotch));
      for (; distance <= pinch / pinchStep; pinch /= pinchStep)
        send('wheel', middle, wheelFlags(-wheelNotch));
    };
    return {
      down(event) {
        event.preventDefault();
        canvas.setPointerCapture(event.pointerId);
        fingers.set(event.pointerId, at(event));
        if (fingers.size === 1) {
          first = [...at(event), performance.now()];
          held = false;
          holding = setTimeout(() => {
            held = true;
            send('move', first.slice(0, 2), 0);
          }, holdDelay);
        } else if (fingers.size === 2) {
          stopHolding();
          if (dragging)
            send('release', fingers.values().next().value, 0);
          dragging = false;
          pinch = spread()[0];
        }
      },
      move(event) {
        if (!fingers.has(event.pointerId))
          return;
        const point = at(event);
        fingers.set(event.pointerId, point);
        if (pinch !== null) {
          // Once every finger of this frame has moved, and not before: one
          // finger's move alone would shift the midpoint.
          if (!pinchFrame)
            pinchFrame = requestAnimationFrame(pinchMoved);
          return;
        }
        if (!dragging && !held &&
            Math.hypot(point[0] - first[0], point[1] - first[1]) > moveSlop) {
          stopHolding();
          dragging = true;
          send('press', first.slice(0, 2), 'leftButton');
        }
        if (dragging)
          send('move', point, 'leftButton');
      },
      up(event, cancelled) {
        if (!fingers.has(event.pointerId))
          return;
        if (pinchFrame) {  // the moves before a lift count
          cancelAnimationFrame(pinchFrame);
          pinchMoved();
        }
        const point = fingers.get(event.pointerId);
        fingers.delete(event.pointerId);
        stopHolding();
        if (dragging)
          send('release', point, 0);
        const tap = !cancelled && !dragging && !held && pinch === null &&
                    performance.now() - first[2] < holdDelay;
        dragging = false;
        if (fingers.size === 0)
          pinch = null;
        if (!tap)
          return;
        const now = performance.now();
        if (lastTap && now - lastTap[2] < tapGap &&
            Math.hypot(point[0] - lastTap[0], point[1] - lastTap[1]) <= 4 * moveSlop) {
          send('doubleClick', point, 'leftButton');
          lastTap = null;
        } else {
          lastTap = [...point, now];
        }
        tapEnded = now;
      },
      // Whether a dblclick comes of taps, which the gestures have taken.
      tapped() {
        return performance.now() - tapEnded < tapGap;
      },
    };
  }

  const typeKey = (key) => queue(['key', 0, key.codePointAt(0), 0, 0, 0]);
  document.addEventListener('keydown', (event) => {
    if (help.open)  // the keys are the help's while it is open
      return;
    if (event.key.length <= 2 && !event.ctrlKey && !event.metaKey && !event.altKey)
      typeKey(event.key);
  });
  // The on-screen q key, for a device without a keyboard.
  quitButton.addEventListener('click', () => typeKey('q'));

  function ended(status) {
    if (state.status === 'ended')
      return;
    state.status = 'ended';
    state.exitStatus = status;
    state.waiting = false;
    statusText.textContent = text.ended(status);
    consolePanel.classList.remove('folded');
    for (const input of grid.querySelectorAll('input'))
      input.disabled = true;
    quitButton.disabled = true;
    againButton.hidden = false;
    if (next)
      setTimeout(runNext);  // once the module has unwound
  }

  // A picture of the user's own is kept in the browser's storage, where it
  // fits: a reload starts the program again on it.
  const store = () => new Promise((resolve, reject) => {
    const opening = indexedDB.open('edgescope', 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore('pictures');
    opening.onsuccess = () => resolve(opening.result);
    opening.onerror = () => reject(opening.error);
  });
  // Done once its transaction has committed, so that a reload keeps it.
  const request = (database, mode, act) => new Promise((resolve, reject) => {
    const transaction = database.transaction('pictures', mode);
    const made = act(transaction.objectStore('pictures'));
    transaction.oncomplete = () => resolve(made.result);
    transaction.onerror = transaction.onabort = () => reject(transaction.error);
  });
  async function chosenPicture() {
    try {
      const database = await store();
      return await request(database, 'readonly', (pictures) => pictures.get('chosen')) || null;
    } catch (fault) {
      return null;  // no storage: the bundled picture
    }
  }
  async function chooseAndRestart(file) {
    if (!file)
      return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    try {
      const database = await store();
      await request(database, 'readwrite',
                    (pictures) => pictures.put({name: file.name, bytes}, 'chosen'));
      location.reload();
    } catch (fault) {
      // Storage that fails (full, or none in a private window): this once,
      // without a reload, when the program that runs has ended.
      next = {picture: bytes, name: file.name};
      if (state.status === 'running')
        typeKey('q');
      else
        runNext();
    }
  }
  document.getElementById('picture').addEventListener('change', (event) => {
    chooseAndRestart(event.target.files[0]);
  });
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    chooseAndRestart(event.dataTransfer.files[0]);
  });

  // The build's script, loaded once.
  let loading = null;
  const loadBuild = () => loading || (loading = new Promise((resolve, reject) => {
    const script = Object.assign(document.createElement('script'), {src: `${state.build}.js`});
    script.onload = resolve;
    script.onerror = () => reject(new Error(`${state.build}.js did not load`));
    document.head.append(script);
  }));

  // Runs the program on `picture` (the bytes of "1.jpg", or none), in a
  // page cleared of what a run before it left.
  let shownPicture = null;
  let next = null;  // what runs once the program has ended
  function runNext() {
    const {picture, name} = next;
    next = null;
    run(picture, name).catch(failed);
  }
  async function run(picture, name) {
    Object.assign(state, {status: 'loading', exitStatus: null, waiting: false});
    shownPicture = {picture, name};
    document.title = `edgescope: ${name}`;
    grid.replaceChildren();
    windows.length = 0;
    events.length = 0;
    consolePanel.replaceChildren();
    consolePanel.classList.remove('coloured');
    coloured = false;
    againButton.hidden = true;
    await loadBuild();
    state.status = 'running';
    statusText.textContent = text.running;
    consolePanel.classList.add('folded');
    quitButton.disabled = false;
    const program = await createEdgescope({
      page,
      preRun: [(module) => {
        if (picture)  // otherwise the program finds no "1.jpg"
          module.FS.writeFile('1.jpg', picture);
      }],
      print: (line) => page.write(`${line}\n`, false),
      printErr: (line) => console.warn(line),
      onExit: ended,  // _exit, as a fault ends it
      onAbort: (reason) => {
        page.write(`edgescope: ${reason}\n`, true);
        ended(1);
      },
    });
    ended(await program.ccall('main', 'number', ['number', 'number'], [0, 0], {async: true}));
  }

  // What a start threw: an Error, or whatever else a script may throw.
  function failed(fault) {
    statusText.textContent = text.failed(fault instanceof Error ? fault.message : String(fault));
    consolePanel.classList.remove('folded');
    state.status = 'failed';
    quitButton.disabled = true;
  }

  // The picture chosen before, else the bundled one, else none.
  async function start() {
    const chosen = await chosenPicture();
    if (chosen)
      return run(chosen.bytes, chosen.name);
    const response = await fetch('1.jpg').catch(() => null);
    const bundled = response && response.ok ? new Uint8Array(await response.arrayBuffer()) : null;
    return run(bundled, '1.jpg');
  }
  againButton.addEventListener('click', () => {
    next = shownPicture;
    runNext();
  });
  start().catch(failed);
  // Kept for the next visit without a network (sw.js). Where the browser
  // will not keep it, the page works as it is, only not offline.
  if ('serviceWorker' in navigator && location.protocol !== 'file:')
    navigator.serviceWorker.register('sw.js').catch(() => {});
})();
