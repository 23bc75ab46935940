// The page's text field, where the focus rests, for soft keyboards: what they type arrives as
// input events, often with no key events at all (Android's send key code 229 or none), and goes
// to the game as text; the field is emptied after each (a composition once it ends), so it
// never holds what was typed.
'use strict';

// The most bytes of text the module takes in one piece (console/web/web_host.cpp).
const TYPED_PIECE_BYTES = 255;

// Calls `type(bytes)` with what a soft keyboard types into `field`, as UTF-8 pieces of whole
// characters: a deletion backward as "\b", one forward as DEL, a line break as "\n". A
// composition (a word being typed or swiped, an IME's) is typed as it goes: each change of it
// as the Backspaces and characters that turn the last one into it, so the game's echo follows
// it; committed, only what still differs; cancelled, its characters are taken back.
// Presses the page's key handler gave the game already (a hardware keyboard's) are not typed
// a second time when the browser also puts their character into the field.
function listenForTyping(field, type) {
  const encoder = new TextEncoder();
  let composing = false;
  // What the composition going on has typed so far: only characters that give the game a
  // key, as a Backspace to take one back must not take a character typed before it.
  let composed = '';
  // The character of the key held down now, when it was a real key event.
  let keyCharacter = null;
  // What the input about to come types, as its beforeinput said: a text field drops line
  // breaks from its value, and Chromium from the input event's data too (a paste or a
  // dictation of "look\n" would never send the command); the clipboard's text where a
  // browser's paste carries none.
  let intended = null;
  let pasted = null;

  const send = (text) => {
    // One line end for CR LF, which would otherwise be cut between two pieces as two.
    const bytes = encoder.encode(text.replace(/\r\n/g, '\n'));
    let start = 0;
    while (start < bytes.length) {
      let end = Math.min(start + TYPED_PIECE_BYTES, bytes.length);
      // Back to the start of a character: UTF-8 continuation bytes are 10xxxxxx.
      while (end < bytes.length && end > start && (bytes[end] & 0xc0) === 0x80) --end;
      type(bytes.subarray(start, end));
      start = end;
    }
  };

  // The composition's text now: what is typed changes by the difference.
  const compose = (text) => {
    const keys = (text ?? '').replace(/[^ -~]/g, '');
    let same = 0;
    while (same < composed.length && same < keys.length && composed[same] === keys[same]) ++same;
    const change = '\b'.repeat(composed.length - same) + keys.slice(same);
    composed = keys;
    if (change !== '') send(change);
  };

  // An input's text as it was typed, line breaks and all.
  const textOf = (event) => {
    const kind = event.inputType ?? 'insertText';
    if (kind === 'insertLineBreak' || kind === 'insertParagraph') return '\n';
    if (kind.startsWith('delete')) return kind.endsWith('Forward') ? '\x7f' : '\b';
    if (!kind.startsWith('insert')) return '';
    if (intended && intended.kind === kind && intended.data) return intended.data;
    if (kind === 'insertFromPaste' && pasted) return pasted;
    return event.data || field.value;
  };

  field.addEventListener('keydown', (event) => {
    const real = !event.isComposing && event.keyCode !== 229 && [...event.key].length === 1;
    keyCharacter = real ? event.key : null;
  });
  field.addEventListener('keyup', () => {
    keyCharacter = null;
  });
  field.addEventListener('beforeinput', (event) => {
    intended = {kind: event.inputType, data: typeof event.data === 'string' ? event.data : null};
  });
  field.addEventListener('paste', (event) => {
    pasted = event.clipboardData ? event.clipboardData.getData('text/plain') : null;
  });
  field.addEventListener('compositionstart', () => {
    composing = true;
    composed = '';
  });
  field.addEventListener('compositionupdate', (event) => compose(event.data));
  field.addEventListener('compositionend', (event) => {
    compose(event.data);
    composing = false;
    composed = '';
    field.value = '';
  });
  field.addEventListener('input', (event) => {
    // The composition's own inputs; some browsers send one more input after it ends.
    const composition = event.isComposing || event.inputType === 'insertCompositionText' ||
        event.inputType === 'insertFromComposition';
    if (composing || composition) {
      if (composing && event.inputType === 'insertCompositionText') compose(event.data);
      if (!composing) field.value = '';
      return;
    }
    const text = textOf(event);
    field.value = '';
    intended = null;
    pasted = null;
    if (text !== '' && text !== keyCharacter) send(text);
  });
}
