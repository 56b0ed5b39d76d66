// A room's life on the bridge: errors from the client, the program closing the socket,
// events that are not what they claim to be, and the server's limits.
import assert from 'node:assert/strict';
import http from 'node:http';
import { test } from 'node:test';

import { AYSE, fakeBridge, openRoom, waitFor } from './helpers.js';

const roomIdFailure = (requestErrs) => ({
    error: {
        name: 'InvalidResponseCompositeError',
        message: 'Failed to retrieve Room ID from all sources.',
        config: { routeId: 'fetchRoomIdRoute', requestErrs },
    },
});

test("the client's not-found errors become user_not_found and live_not_found, then the socket closes", async () => {
    const cases = [
        ['kimseyok', { error: { name: 'InvalidUniqueIdError', message: 'no such user' } }, 'user_not_found'],
        ['uyuyor', { error: { name: 'UserOfflineError', message: 'The requested user is not live' } }, 'live_not_found'],
        ['zaman', { error: { name: 'ConnectTimeoutError', message: 'took too long' } }, 'connect_timeout_error'],
        // The room id could not be resolved: TikTok answered without one, or nothing answered.
        ['yanitsiz', roomIdFailure([{ code: 'ERR_NON_2XX_3XX_RESPONSE' }, { code: 'ENOTFOUND' }]), 'user_not_found'],
        ['agsiz', roomIdFailure([{ code: 'ENOTFOUND' }, { code: 'ECONNREFUSED' }]), 'network_error'],
    ];
    const { bridge, made, url } = await fakeBridge(Object.fromEntries(cases.map(([name, script]) => [name, script])));
    try {
        for (const [name, script, code] of cases) {
            const { frames, closed } = await openRoom(url(name)).done;
            assert.ok(closed, name);
            assert.deepEqual(frames, [{ type: 'error', error: code, message: script.error.message }], name);
        }
        // A user name with no script at all is an unknown user too.
        const { frames } = await openRoom(url('hiç-yok')).done;
        assert.equal(frames[0].error, 'user_not_found');
        assert.equal(made.length, cases.length + 1);
    } finally {
        await bridge.close();
    }
});

test('closing the socket disconnects the client, and its later events go nowhere', async () => {
    const events = [{ at: 0.02, event: 'connected' }];
    for (let i = 0; i < 20; ++i) {
        events.push({ at: 0.3 + i * 0.02, event: 'chat', data: { common: { msgId: String(100 + i) }, user: AYSE, comment: 'x' } });
    }
    const { bridge, made, url } = await fakeBridge({ oda: { events } });
    try {
        const { frames, ws } = await openRoom(url('oda'), { until: (f) => f.length === 1 }).done;
        assert.deepEqual(frames, [{ type: 'connect' }]);
        ws.close();
        await waitFor(() => made[0].disconnectCalls === 1);
        await waitFor(() => bridge.rooms.size === 0);
        // The fake would still emit if the bridge had not let go of it.
        made[0].emit('chat', { common: { msgId: '999' }, user: AYSE, comment: 'late' });
        await new Promise((r) => setTimeout(r, 100));
        assert.equal(made[0].disconnectCalls, 1);
    } finally {
        await bridge.close();
    }
});

test('TikTok dropping the room while connected is reported, and the stream end closes it', async () => {
    const { bridge, made, url } = await fakeBridge({
        kopuk: { events: [{ at: 0.02, event: 'connected' }, { at: 0.05, event: 'disconnected', data: { code: 1006 } }] },
    });
    try {
        const { frames, closed } = await openRoom(url('kopuk')).done;
        assert.ok(closed);
        assert.deepEqual(frames, [
            { type: 'connect' },
            { type: 'error', error: 'connection_lost', message: 'TikTok closed the connection (code 1006)' },
        ]);
        await waitFor(() => made[0].disconnectCalls === 1);
    } finally {
        await bridge.close();
    }
});

test('malformed or unexpected event objects are skipped with one diagnostic line each', async () => {
    const good = { common: { msgId: '42' }, user: AYSE, comment: 'geçerli' };
    const events = [
        { at: 0.02, event: 'connected' },
        { at: 0.03, event: 'chat', data: null },
        { at: 0.04, event: 'chat', data: 'just text' },
        { at: 0.05, event: 'chat', data: { user: AYSE, comment: 7 } },
        { at: 0.06, event: 'gift', data: { user: AYSE, repeatCount: 2 } },
        { at: 0.07, event: 'like', data: [1, 2] },
        { at: 0.08, event: 'like', data: { user: AYSE, likeCount: 'çok' } },
        // A getter that throws: the object cannot even be read.
        { at: 0.09, event: 'follow', data: 'throwing' },
        { at: 0.1, event: 'chat', data: good },
    ];
    const { bridge, lines, made, url } = await fakeBridge({ bozuk: { events } });
    try {
        const opening = openRoom(url('bozuk'), { until: (f) => f.length === 2 });
        await waitFor(() => made.length === 1);
        const fake = made[0];
        const emit = fake.emit.bind(fake);
        fake.emit = (name, data) =>
            emit(name, data === 'throwing' ? Object.defineProperty({}, 'user', { get: () => { throw new Error('boom'); } }) : data);
        const { frames, ws } = await opening.done;
        ws.close();
        assert.deepEqual(frames[1].event.comment, 'geçerli');
        const skipped = lines.filter((l) => l.includes('skipped'));
        assert.deepEqual(skipped, [
            'room bozuk: skipped a chat event: not an object',
            'room bozuk: skipped a chat event: not an object',
            'room bozuk: skipped a chat event: no comment text',
            'room bozuk: skipped a gift event: no gift id or name',
            'room bozuk: skipped a like event: not an object',
            'room bozuk: skipped a like event: no like count',
            'room bozuk: skipped a follow event: unreadable (boom)',
        ]);
    } finally {
        await bridge.close();
    }
});

test('the server refuses other paths, web pages and rooms beyond its bound; GET / answers', async () => {
    const live = { events: [{ at: 0.01, event: 'connected' }] };
    const { bridge, lines, url } = await fakeBridge({ a: live, b: live, c: live }, { maxRooms: 2 });
    try {
        const base = `ws://127.0.0.1:${bridge.port}`;
        assert.equal((await openRoom(`${base}/other/a`).done).status, 404);
        assert.equal((await openRoom(`${base}/rooms/`).done).status, 404);
        assert.equal((await openRoom(`${base}/rooms/%E0%A4%A`).done).status, 404);
        assert.equal((await openRoom(url('a'), { headers: { Origin: 'https://evil.example' } }).done).status, 403);
        const a = await openRoom(url('a'), { until: (f) => f.length === 1 }).done;
        const b = await openRoom(url('b'), { until: (f) => f.length === 1 }).done;
        assert.equal((await openRoom(url('c')).done).status, 503);
        assert.ok(lines.includes('refused room c: 2 rooms are open'));
        a.ws.close();
        await waitFor(() => bridge.rooms.size === 1);
        const c = await openRoom(url('c'), { until: (f) => f.length === 1 }).done;
        assert.deepEqual(c.frames, [{ type: 'connect' }]);
        b.ws.close();
        c.ws.close();
        const status = await new Promise((resolve) => http.get(`http://127.0.0.1:${bridge.port}/`, (res) => resolve(res.statusCode)));
        assert.equal(status, 200);
    } finally {
        await bridge.close();
    }
});
