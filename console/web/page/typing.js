// The page's text field for soft keyboards: what they type arrives as input events, often
// with no key events at all (Android's send key code 229 or none), and goes to the game as
// text; the field is emptied after each, so it never holds what was typed.
'use strict';

// The most bytes of text the module takes in one piece (console/web/web_host.cpp).
const TYPED_PIECE_BYTES = 255;

// Calls `type(bytes)` with what a soft keyboard types into `field`, as UTF-8 pieces of whole
// characters: a deletion backward as "\b", one forward as DEL, a line break as "\n". A
// composition types its text when it is committed; one that is cancelled types nothing.
// Presses the page's key handler gave the game already (a hardware keyboard's) are not typed
// a second time when the browser also puts their character into the field.
function listenForTyping(field, type) {
  const encoder = new TextEncoder();
  let composing = false;
  // The character of the key held down now, when it was a real key event.
  let keyCharacter = null;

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

  const textOf = (event) => {
    const kind = event.inputType ?? 'insertText';
    if (kind === 'insertLineBreak' || kind === 'insertParagraph') return '\n';
    if (kind.startsWith('delete')) return kind.endsWith('Forward') ? '\x7f' : '\b';
    if (kind.startsWith('insert')) return field.value || event.data || '';
    return '';
  };

  field.addEventListener('keydown', (event) => {
    const real = !event.isComposing && event.keyCode !== 229 && [...event.key].length === 1;
    keyCharacter = real ? event.key : null;
  });
  field.addEventListener('keyup', () => {
    keyCharacter = null;
  });
  field.addEventListener('compositionstart', () => {
    composing = true;
  });
  field.addEventListener('compositionend', (event) => {
    composing = false;
    if (event.data) send(event.data);
    field.value = '';
  });
  field.addEventListener('input', (event) => {
    // Composed text goes at compositionend; some browsers send one more input after it.
    const composed = event.isComposing || event.inputType === 'insertCompositionText' ||
        event.inputType === 'insertFromComposition';
    if (composing || composed) {
      if (!composing) field.value = '';
      return;
    }
    const text = textOf(event);
    field.value = '';
    if (text !== '' && text !== keyCharacter) send(text);
  });
}
