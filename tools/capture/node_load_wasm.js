// Node 18 and later have a global fetch, which the generated loader then tries
// on a file path and fails; reading the program's WebAssembly beside the script
// from disk instead works with every Node.
Module["wasmBinary"] = require("fs").readFileSync(require("path").join(__dirname, "ombrolux-capture.wasm"));
