// The game on Node's standard input and output: each read is one read of
// descriptor 0, as the game's own POSIX build reads it (a file what it holds,
// up to the count asked for; a pipe or a terminal what is there), and each
// write goes to descriptor 1 as it is, with no translation on the way.
Module.consoleHost = (() => {
  const fs = require('fs');
  const tty = require('tty');

  // A descriptor that someone else made non-blocking has nothing yet: wait a
  // little and try again rather than spin.
  const kRetryMs = 10;
  const pause = new Int32Array(new SharedArrayBuffer(4));

  return {
    inputIsConsole: tty.isatty(0),
    outputIsConsole: tty.isatty(1),

    read(capacity) {
      const buffer = Buffer.alloc(capacity);
      return new Promise((resolve) => {
        const attempt = () => {
          fs.read(0, buffer, 0, capacity, null, (error, count) => {
            if (error && error.code === 'EAGAIN') {
              setTimeout(attempt, kRetryMs);
            } else if (error) {
              // The end of a pipe's writer is the end of input, as elsewhere.
              resolve(error.code === 'EOF' ? new Uint8Array(0) : null);
            } else {
              resolve(new Uint8Array(buffer.buffer, buffer.byteOffset, count));
            }
          });
        };
        attempt();
      });
    },

    write(bytes) {
      let offset = 0;
      while (offset < bytes.length) {
        try {
          offset += fs.writeSync(1, bytes, offset, bytes.length - offset);
        } catch (error) {
          if (error.code !== 'EAGAIN') {
            return false;
          }
          Atomics.wait(pause, 0, 0, kRetryMs);
        }
      }
      return true;
    },
  };
})();

// The game runs once; its return is the process's exit status.
Module.onRuntimeInitialized = () => {
  Module.ccall('main', 'number', [], [], {async: true}).then((status) => {
    process.exitCode = status;
  });
};
