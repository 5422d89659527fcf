// Runs oxipng 9 (WebAssembly build from @jsquash/oxipng) at level 2 with alpha optimisation:
//   node png-oxipng9.mjs PKG_DIR IN OUT      prints the milliseconds it took
import { readFileSync, writeFileSync } from 'node:fs';
const [pkg, input, output] = process.argv.slice(2);
const codec = await import(`${pkg}/codec/pkg/squoosh_oxipng.js`);
codec.initSync(readFileSync(`${pkg}/codec/pkg/squoosh_oxipng_bg.wasm`));
const data = new Uint8Array(readFileSync(input));
const start = performance.now();
const out = codec.optimise(data, 2, false, true);
const ms = performance.now() - start;
writeFileSync(output, out);
console.log(ms.toFixed(1));
