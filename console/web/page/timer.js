// The page's timers while it is hidden: a worker's timers are not slowed down like a
// background tab's, so a sleeping game wakes on time.
'use strict';

onmessage = (event) => {
  const {id, milliseconds} = event.data;
  setTimeout(() => postMessage(id), milliseconds);
};
