// Who may use the bridge, and what its lines may carry: only the holder of the token opens
// rooms; a room name or an error's text can neither forge a line nor reveal a secret.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { BRIDGE_DIR, TOKEN, fakeBridge, openRoom, startProcess, waitFor } from './helpers.js';

const MAIN = join(BRIDGE_DIR, 'src', 'main.js');
const LIVE = { events: [{ at: 0.01, event: 'connected' }] };
const NO_ROOMS = `fake:${join(BRIDGE_DIR, 'package.json')}`;

test('an upgrade without the token is refused with 401 before it takes a slot or names a room', async () => {
    const { bridge, lines, made, url } = await fakeBridge({ oda: LIVE }, { maxRooms: 1 });
    try {
        const refused = [
            ['no header', { token: null }],
            ['a wrong token', { token: `${TOKEN}x` }],
            ['a prefix of the token', { token: TOKEN.slice(0, -1) }],
            ['another scheme', { token: null, headers: { Authorization: `Basic ${TOKEN}` } }],
        ];
        for (const [what, options] of refused) {
            assert.equal((await openRoom(url('oda'), { ...options, until: () => true }).done).status, 401, what);
        }
        assert.equal(made.length, 0);
        assert.equal(bridge.rooms.size, 0);
        assert.ok(!lines.some((l) => l.includes('oda')), lines.join('\n'));
        // The one slot is still free for the program.
        const room = await openRoom(url('oda'), { until: (f) => f.length === 1 }).done;
        assert.deepEqual(room.frames, [{ type: 'connect' }]);
        room.ws.close();
    } finally {
        await bridge.close();
    }
    await assert.rejects(fakeBridge({}, { token: '' }), /needs a token/);
});

// The key stands in a line's text by chance in these two: the lines that once skipped the redaction.
test('the process: a skipped event names the key, and the line is redacted', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'krv-bridge-access-'));
    const script = join(dir, 'rooms.json');
    const events = [
        { at: 0.01, event: 'connected' },
        { at: 0.02, event: 'chat', data: { comment: 7 } },
        { at: 0.03, event: 'chat', data: { comment: 'sonra' } },
    ];
    writeFileSync(script, JSON.stringify({ rooms: { oda: { events } } }));
    const { child, out } = startProcess(MAIN, { KRV_BRIDGE_SOURCE: `fake:${script}`, KRV_TIKTOK_SIGN_API_KEY: 'no comment text' });
    try {
        await waitFor(() => /listening on ws:\/\/127\.0\.0\.1:\d+\n/.test(out.text), 10000);
        const port = Number(/listening on ws:\/\/127\.0\.0\.1:(\d+)/.exec(out.text)[1]);
        (await openRoom(`ws://127.0.0.1:${port}/rooms/oda`, { until: (f) => f.length === 2 }).done).ws.close();
        await waitFor(() => out.text.includes('skipped'));
        assert.match(out.text, /^\[KRV BRIDGE\] room oda: skipped a chat event: \*\*\*$/m);
        assert.ok(!out.text.includes('no comment text'), out.text);
    } finally {
        child.kill();
        rmSync(dir, { recursive: true, force: true });
    }
});

test('the process: a room name with a newline gives one escaped line; no token, no bridge', async () => {
    // A script without rooms: every name is an unknown user.
    const ok = startProcess(MAIN, { KRV_BRIDGE_SOURCE: NO_ROOMS });
    try {
        await waitFor(() => /listening on ws:\/\/127\.0\.0\.1:(\d+)\n/.test(ok.out.text), 10000);
        const port = Number(/listening on ws:\/\/127\.0\.0\.1:(\d+)/.exec(ok.out.text)[1]);
        const name = 'a\n[KRV BRIDGE] forged\r\u001b[2K';
        const { frames } = await openRoom(`ws://127.0.0.1:${port}/rooms/${encodeURIComponent(name)}`).done;
        assert.equal(frames[0].error, 'user_not_found');
        await waitFor(() => ok.out.text.includes('cannot connect'));
        const lines = ok.out.text.trimEnd().split('\n');
        assert.deepEqual(
            lines.filter((l) => l.includes('forged')),
            ['[KRV BRIDGE] room a\\n[KRV BRIDGE] forged\\r\\u001b[2K: cannot connect: user_not_found: no user a\\n[KRV BRIDGE] forged\\r\\u001b[2K'],
        );
    } finally {
        ok.child.kill();
    }
    const bare = startProcess(MAIN, { KRV_BRIDGE_TOKEN: '' });
    await waitFor(() => bare.out.exit !== null, 10000);
    assert.equal(bare.out.exit, 2);
    assert.match(bare.out.text, /^\[KRV BRIDGE\] KRV_BRIDGE_TOKEN is not set/);
});

test('the process: a fatal failure names the key, and the line is redacted', async () => {
    // A port already taken fails the start.
    const holder = net.createServer();
    await new Promise((resolve) => holder.listen(0, '127.0.0.1', resolve));
    try {
        const { out } = startProcess(MAIN, { KRV_BRIDGE_SOURCE: NO_ROOMS, KRV_TIKTOK_SIGN_API_KEY: 'EADDRINUSE' }, [
            '--port',
            String(holder.address().port),
        ]);
        await waitFor(() => out.exit !== null, 10000);
        assert.equal(out.exit, 1);
        assert.match(out.text, /^\[KRV BRIDGE\] stopped: listen \*\*\*: address already in use/m);
        assert.ok(!out.text.includes('EADDRINUSE'), out.text);
    } finally {
        holder.close();
    }
});
