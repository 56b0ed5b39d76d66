// The bridge as the program starts it: a child process that prints its port, serves rooms
// from the source its environment selects, keeps the signing key out of every line, and ends
// with its parent's pipe.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { BRIDGE_DIR, openRoom, startProcess, waitFor } from './helpers.js';

const SECRET = 'sk-test-7f3c9a1e5b';

test('the bridge process prints its port, serves the fake source, hides the key and ends with stdin', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'krv-bridge-'));
    const script = join(dir, 'rooms.json');
    writeFileSync(
        script,
        JSON.stringify({
            rooms: {
                gizli: { error: { name: 'SignAPIError', message: `sign server refused key ${SECRET}` } },
                acik: { events: [{ at: 0.01, event: 'connected' }] },
            },
        }),
    );
    const { child, out } = startProcess(join(BRIDGE_DIR, 'src', 'main.js'), {
        KRV_BRIDGE_SOURCE: `fake:${script}`,
        KRV_TIKTOK_SIGN_API_KEY: SECRET,
    });
    try {
        await waitFor(() => /listening on ws:\/\/127\.0\.0\.1:\d+\n/.test(out.text), 10000);
        const port = Number(/listening on ws:\/\/127\.0\.0\.1:(\d+)/.exec(out.text)[1]);
        const refused = await openRoom(`ws://127.0.0.1:${port}/rooms/gizli`).done;
        assert.deepEqual(refused.frames, [{ type: 'error', error: 'sign_api_error', message: 'sign server refused key ***' }]);
        const open = await openRoom(`ws://127.0.0.1:${port}/rooms/acik`, { until: (f) => f.length === 1 }).done;
        assert.deepEqual(open.frames, [{ type: 'connect' }]);
        open.ws.close();
        await waitFor(() => out.text.includes('the program closed the room'));
        child.stdin.end();
        await waitFor(() => out.exit !== null, 5000);
        assert.equal(out.exit, 0);
        assert.ok(!out.text.includes(SECRET), out.text);
        for (const line of out.text.trim().split('\n')) {
            assert.match(line, /^(\[KRV BRIDGE\] |listening on ws:\/\/127\.0\.0\.1:\d+$)/);
        }
    } finally {
        child.kill();
        rmSync(dir, { recursive: true, force: true });
    }
});

test('without its npm package the bridge says so in one line and exits', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'krv-bridge-bare-'));
    try {
        cpSync(join(BRIDGE_DIR, 'src'), join(dir, 'src'), { recursive: true });
        cpSync(join(BRIDGE_DIR, 'package.json'), join(dir, 'package.json'));
        const { out } = startProcess(join(dir, 'src', 'main.js'), { KRV_BRIDGE_SOURCE: '' });
        await waitFor(() => out.exit !== null, 10000);
        assert.equal(out.exit, 3);
        assert.match(out.text, /^\[KRV BRIDGE\] cannot load the event source: Cannot find package .*npm ci/);
    } finally {
        rmSync(dir, { recursive: true, force: true });
    }
});
