// Every wait of the browser tests, times LITPACK_TEST_TIME_SCALE (default 1)
// on a slow machine, as in the terminal's end-to-end tests.
import assert from 'node:assert/strict';

const time_scale = Number(process.env.LITPACK_TEST_TIME_SCALE ?? 1);
assert.ok(time_scale > 0, 'LITPACK_TEST_TIME_SCALE is not a number above 0');

export const scaled = (ms) => ms * time_scale;
