// The rich note: an editable box that keeps bold, italic and underlined text
// and line breaks, held as RTF so that every workstation of the suite reads
// the same note. The server keeps the note's plain text beside it.

const PROLOGUE = '{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 ';

export function isRtf(text) {
  return typeof text === 'string' && text.startsWith('{\\rtf');
}

// ---- reading RTF -----------------------------------------------------------------

const HIDDEN = new Set([
  'fonttbl', 'colortbl', 'stylesheet', 'info', 'pict', 'listtable', 'listoverridetable', 'rsidtbl',
  'generator', 'xmlnstbl', 'themedata', 'colorschememapping', 'datastore', 'latentstyles', 'fldinst',
  'header', 'footer', 'headerl', 'headerr', 'headerf', 'footerl', 'footerr', 'footerf', 'object',
  'filetbl', 'revtbl', 'nonshppict',
]);
const SYMBOLS = {
  emdash: '\u2014', endash: '\u2013', bullet: '\u2022', lquote: '\u2018', rquote: '\u2019',
  ldblquote: '\u201C', rdblquote: '\u201D', emspace: ' ', enspace: ' ', qmspace: ' ',
};

let cp1251;
function codePageChar(byte) {
  if (byte < 0x80) return String.fromCharCode(byte);
  cp1251 ??= new TextDecoder('windows-1251');
  return cp1251.decode(new Uint8Array([byte]));
}

// The paragraphs of an RTF document, each a list of runs { text, b, i, u, br }.
export function readRtf(rtf) {
  const paragraphs = [[]];
  let state = { hidden: false, fresh: true, uc: 1, b: false, i: false, u: false };
  const stack = [];
  let skip = 0;
  let pos = rtf.startsWith('{') ? 1 : 0;
  const add = (text) => {
    if (state.hidden) return;
    const runs = paragraphs[paragraphs.length - 1];
    const last = runs[runs.length - 1];
    if (last && !last.br && last.b === state.b && last.i === state.i && last.u === state.u) last.text += text;
    else runs.push({ text, b: state.b, i: state.i, u: state.u });
  };
  const character = (ch) => {
    state.fresh = false;
    if (skip > 0) {
      skip--;
      return;
    }
    add(ch);
  };
  while (pos < rtf.length) {
    const c = rtf[pos++];
    if (c === '{') {
      stack.push(state);
      state = { ...state, fresh: true };
      skip = 0;
    } else if (c === '}') {
      if (stack.length === 0) break;
      state = stack.pop();
      skip = 0;
    } else if (c === '\\') {
      const word = /^([a-zA-Z]{1,32})(-?\d{1,10})? ?/.exec(rtf.slice(pos, pos + 45));
      if (word) {
        pos += word[0].length;
        const name = word[1];
        const n = word[2] === undefined ? undefined : Number(word[2]);
        const first = state.fresh;
        state.fresh = false;
        if (first && HIDDEN.has(name)) state.hidden = true;
        else if (name === 'bin') pos += Math.max(0, n ?? 0);
        else if (name === 'u' && n !== undefined) {
          skip = 0;
          add(String.fromCharCode(n < 0 ? n + 65536 : n));
          skip = state.uc;
          continue;
        } else if (name === 'par' || name === 'sect' || name === 'page') {
          if (!state.hidden) paragraphs.push([]);
        } else if (name === 'line') {
          if (!state.hidden) paragraphs[paragraphs.length - 1].push({ br: true });
        } else if (name === 'tab') add('\t');
        else if (name === 'uc') state.uc = n >= 0 && n < 16 ? n : 1;
        else if (name === 'b') state.b = n !== 0;
        else if (name === 'i') state.i = n !== 0;
        else if (name === 'ul') state.u = n !== 0;
        else if (name === 'ulnone') state.u = false;
        else if (name === 'plain') state.b = state.i = state.u = false;
        else if (name in SYMBOLS) add(SYMBOLS[name]);
        skip = 0;
        continue;
      }
      const next = rtf[pos++];
      if (next === "'") {
        const byte = parseInt(rtf.slice(pos, pos + 2), 16);
        pos += 2;
        if (!Number.isNaN(byte)) character(codePageChar(byte));
      } else if (next === '*') {
        if (state.fresh) state.hidden = true;
      } else if (next === '\\' || next === '{' || next === '}') character(next);
      else if (next === '~') character('\u00A0');
      else if (next === '_') character('-');
      else if (next === '\n' || next === '\r') {
        if (!state.hidden) paragraphs.push([]);
      }
    } else if (c !== '\n' && c !== '\r') {
      character(c);
    }
  }
  while (paragraphs.length > 1 && paragraphs[paragraphs.length - 1].length === 0) paragraphs.pop();
  return paragraphs;
}

// The note's paragraphs drawn as the editor's blocks.
function drawParagraphs(editor, paragraphs) {
  editor.replaceChildren();
  for (const runs of paragraphs) {
    const block = document.createElement('div');
    for (const r of runs) {
      if (r.br) {
        block.append(document.createElement('br'));
        continue;
      }
      let node = document.createTextNode(r.text);
      for (const [on, tag] of [[r.u, 'u'], [r.i, 'i'], [r.b, 'b']]) {
        if (!on) continue;
        const wrap = document.createElement(tag);
        wrap.append(node);
        node = wrap;
      }
      block.append(node);
    }
    if (block.childNodes.length === 0 || block.lastChild.nodeName === 'BR') block.append(document.createElement('br'));
    editor.append(block);
  }
}

// ---- writing RTF -----------------------------------------------------------------

function escapeRtf(text) {
  let out = '';
  for (let k = 0; k < text.length; k++) {
    const ch = text[k];
    const code = text.charCodeAt(k);
    if (ch === '\\' || ch === '{' || ch === '}') out += `\\${ch}`;
    else if (ch === '\t') out += '\\tab ';
    else if (ch === '\u00A0') out += '\\~';
    else if (ch === '\n' || ch === '\r') out += '\\line ';
    else if (code < 0x80) out += ch;
    else out += `\\u${code > 32767 ? code - 65536 : code}?`;
  }
  return out;
}

const BLOCKS = new Set(['DIV', 'P', 'LI', 'UL', 'OL', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'BLOCKQUOTE', 'PRE']);

// The editor's content as RTF: formatting switched on and off around the
// runs, a paragraph for each block, "\line" for a line break inside one.
export function writeRtf(editor) {
  let body = '';
  const now = { b: false, i: false, u: false };
  let any = false; // whether anything came before: a block then starts a paragraph
  const switchTo = (want) => {
    for (const [key, on, off] of [['b', 'b', 'b0'], ['i', 'i', 'i0'], ['u', 'ul', 'ulnone']]) {
      if (now[key] === want[key]) continue;
      body += `\\${want[key] ? on : off} `;
      now[key] = want[key];
    }
  };
  const walk = (node, style) => {
    if (node.nodeType === Node.TEXT_NODE) {
      if (!node.data) return;
      switchTo(style);
      body += escapeRtf(node.data);
      any = true;
      return;
    }
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    const tag = node.nodeName;
    if (tag === 'BR') {
      // The break a block keeps to have a height is no line of its own.
      if (node.nextSibling || !BLOCKS.has(node.parentNode?.nodeName)) body += '\\line ';
      any = true;
      return;
    }
    const css = node.style ?? {};
    const next = {
      b: style.b || tag === 'B' || tag === 'STRONG' || css.fontWeight === 'bold' || Number(css.fontWeight) >= 600,
      i: style.i || tag === 'I' || tag === 'EM' || css.fontStyle === 'italic',
      u:
        style.u ||
        tag === 'U' ||
        (css.textDecoration ?? '').includes('underline') ||
        (css.textDecorationLine ?? '').includes('underline'),
    };
    if (BLOCKS.has(tag)) {
      if (any) body += '\\par ';
      any = true;
    }
    for (const child of node.childNodes) walk(child, next);
  };
  for (const child of editor.childNodes) walk(child, { b: false, i: false, u: false });
  switchTo({ b: false, i: false, u: false });
  return `${PROLOGUE}${body.replace(/(\\par )+$/, '')}}`;
}

// ---- the editor ------------------------------------------------------------------

const BUTTONS = [
  ['bold', 'Ж', 'Получер (Ctrl+B)'],
  ['italic', 'К', 'Курсив (Ctrl+I)'],
  ['underline', 'П', 'Подчертан (Ctrl+U)'],
];

// A rich note field. It answers `value` as a plain input does: what it was
// given until the person edits it, then RTF of what it shows; it sends a
// "change" event when the person leaves it after an edit.
export function richField(caption) {
  const box = document.createElement('div');
  box.className = 'rich';
  const bar = document.createElement('div');
  bar.className = 'rich-bar';
  bar.setAttribute('role', 'toolbar');
  const editor = document.createElement('div');
  editor.className = 'rich-text';
  editor.contentEditable = 'true';
  editor.setAttribute('role', 'textbox');
  editor.setAttribute('aria-multiline', 'true');
  if (caption) editor.setAttribute('aria-label', caption);
  for (const [command, text, title] of BUTTONS) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.title = title;
    b.setAttribute('aria-label', title);
    b.tabIndex = -1;
    // The editor keeps the focus and its selection while the button is pressed.
    b.addEventListener('mousedown', (e) => e.preventDefault());
    b.addEventListener('click', (e) => {
      e.preventDefault();
      editor.focus();
      document.execCommand(command);
      edited = true;
    });
    bar.append(b);
  }
  box.append(bar, editor);

  let given = '';
  let edited = false;
  editor.addEventListener('input', () => {
    edited = true;
  });
  editor.addEventListener('blur', () => {
    if (edited) box.dispatchEvent(new Event('change', { bubbles: true }));
  });
  Object.defineProperty(box, 'value', {
    get: () => (edited ? writeRtf(editor) : given),
    set: (v) => {
      // What the person is typing is not replaced under their hands.
      if (edited && editor.contains(document.activeElement)) return;
      given = v ?? '';
      edited = false;
      if (isRtf(given)) drawParagraphs(editor, readRtf(given));
      else drawParagraphs(editor, given.split(/\r\n|\n|\r/).map((line) => (line ? [{ text: line }] : [])));
    },
  });
  Object.defineProperty(box, 'disabled', {
    get: () => editor.contentEditable !== 'true',
    set: (off) => {
      editor.contentEditable = off ? 'false' : 'true';
      // A note that is only read shows no formatting buttons.
      bar.hidden = off;
    },
  });
  box.focus = () => editor.focus();
  // What the person typed and has not sent yet: RTF, or null.
  box.typed = () => (edited ? writeRtf(editor) : null);
  return box;
}
