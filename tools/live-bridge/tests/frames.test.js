// The package's documented event objects become the exact relay frames.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { AYSE, AYSE_VALUE, fakeBridge, openRoom } from './helpers.js';

const common = (id) => ({ msg_id: id, $dict: { msg_id: id } });
const on = (at, event, data) => ({ at, event, data });

test('each kind of event becomes its relay frame, after one connect frame and before end', async () => {
    const script = {
        events: [
            { at: 0.05, event: 'connected' },
            on(0.1, 'chat', { common: { msgId: '9001' }, user: AYSE, comment: 'Merhaba canlı 👋' }),
            on(0.12, 'chat', { common: { msgId: '9002' }, user: AYSE, content: 'içerik alanı' }),
            on(0.14, 'like', { common: { msgId: '9003' }, user: AYSE, likeCount: 15, totalLikeCount: 1200 }),
            on(0.16, 'like', { common: { msgId: '9004' }, user: AYSE, count: 3, total: '1203' }),
            on(0.18, 'subNotify', {
                common: { msgId: '9005' },
                user: AYSE,
                subMonth: '3',
                subscribeType: 1,
                oldSubscribeStatus: 0,
                subscribingStatus: 1,
            }),
            on(0.2, 'gift', {
                common: { msgId: '9006' },
                user: AYSE,
                giftId: 6064,
                repeatCount: 1,
                repeatEnd: 1,
                gift: { id: 6064, name: 'GG', type: 2 },
            }),
            on(0.3, 'streamEnd', { action: 3 }),
        ],
    };
    const { bridge } = await fakeBridge({ ayse: script });
    try {
        const { frames, closed } = await openRoom(`ws://127.0.0.1:${bridge.port}/rooms/ayse`).done;
        assert.ok(closed);
        assert.deepEqual(frames, [
            { type: 'connect' },
            {
                type: 'event',
                kind: 'comment',
                event: { msg_id: '9001', common: common('9001'), user: AYSE_VALUE, user_id: '7001', sec_uid: 'MS4-ayse', comment: 'Merhaba canlı 👋' },
            },
            {
                type: 'event',
                kind: 'comment',
                event: { msg_id: '9002', common: common('9002'), user: AYSE_VALUE, user_id: '7001', sec_uid: 'MS4-ayse', comment: 'içerik alanı' },
            },
            {
                type: 'event',
                kind: 'like',
                event: { msg_id: '9003', common: common('9003'), user: AYSE_VALUE, user_id: '7001', sec_uid: 'MS4-ayse', count: 15, total: 1200 },
            },
            {
                type: 'event',
                kind: 'like',
                event: { msg_id: '9004', common: common('9004'), user: AYSE_VALUE, user_id: '7001', sec_uid: 'MS4-ayse', count: 3, total: 1203 },
            },
            {
                type: 'event',
                kind: 'sub_notify',
                event: {
                    msg_id: '9005',
                    common: common('9005'),
                    user: AYSE_VALUE,
                    user_id: '7001',
                    sec_uid: 'MS4-ayse',
                    sub_month: 3,
                    subscribe_type: 1,
                    old_subscribe_status: 0,
                    subscribing_status: 1,
                },
            },
            {
                type: 'event',
                kind: 'gift',
                event: {
                    msg_id: '9006',
                    common: common('9006'),
                    user: AYSE_VALUE,
                    user_id: '7001',
                    sec_uid: 'MS4-ayse',
                    gift: { id: '6064', name: 'GG', type: 2, repeat_count: 1, repeat_end: 1 },
                    repeat_count: 1,
                    repeat_end: 1,
                    streaking: false,
                },
            },
            { type: 'end' },
        ]);
    } finally {
        await bridge.close();
    }
});

test('a Rose streak is sent as running updates and its end, in order', async () => {
    const rose = (msgId, count, end) =>
        on(0.05 + count * 0.02 + end * 0.01, 'gift', {
            common: { msgId },
            user: AYSE,
            giftId: 5655,
            repeatCount: count,
            repeatEnd: end,
            gift: { id: 5655, name: 'Rose', type: 1 },
        });
    const script = { events: [rose('501', 1, 0), rose('502', 2, 0), rose('503', 3, 0), rose('504', 3, 1)] };
    const { bridge } = await fakeBridge({ gul: script });
    try {
        const { frames, ws } = await openRoom(`ws://127.0.0.1:${bridge.port}/rooms/gul`, { until: (f) => f.length === 5 }).done;
        ws.close();
        assert.deepEqual(frames[0], { type: 'connect' });
        const gifts = frames.slice(1).map((f) => [f.kind, f.event.msg_id, f.event.repeat_count, f.event.repeat_end, f.event.streaking, f.event.gift]);
        const record = (n, end) => ({ id: '5655', name: 'Rose', type: 1, repeat_count: n, repeat_end: end });
        assert.deepEqual(gifts, [
            ['gift', '501', 1, 0, true, record(1, 0)],
            ['gift', '502', 2, 0, true, record(2, 0)],
            ['gift', '503', 3, 0, true, record(3, 0)],
            ['gift', '504', 3, 1, false, record(3, 1)],
        ]);
    } finally {
        await bridge.close();
    }
});

test("a follow and a share, both TikTok social messages, arrive as the client's follow and share", async () => {
    const social = { user: AYSE, action: '1', shareType: '0', followCount: '1500' };
    const script = {
        events: [
            on(0.05, 'follow', { ...social, common: { msgId: '601' } }),
            on(0.07, 'share', { ...social, common: { msgId: '602' }, shareType: '2' }),
        ],
    };
    const { bridge } = await fakeBridge({ sosyal: script });
    try {
        const { frames, ws } = await openRoom(`ws://127.0.0.1:${bridge.port}/rooms/sosyal`, { until: (f) => f.length === 3 }).done;
        ws.close();
        assert.deepEqual(
            frames.slice(1).map((f) => [f.kind, f.event.msg_id, f.event.user.unique_id, f.event.follow_count, f.event.share_type]),
            [
                ['follow', '601', 'ayse', 1500, undefined],
                ['share', '602', 'ayse', undefined, 2],
            ],
        );
    } finally {
        await bridge.close();
    }
});

test('the viewer keeps its roles: moderator flag, admin attribute and badges', async () => {
    const mod = {
        id: '8001',
        displayId: 'mod_kiz',
        nickname: 'Mod',
        userAttr: { isAdmin: true },
        badgeList: [{ sceneType: 1, text: { defaultPattern: 'Moderator' } }, { sceneType: 8, str: { str: 'Level 12' } }, 42],
    };
    const script = {
        events: [on(0.05, 'chat', { common: { msgId: '701' }, user: mod, userIdentity: { isModeratorOfAnchor: true }, comment: 'selam' })],
    };
    const { bridge } = await fakeBridge({ modlar: script });
    try {
        const { frames, ws } = await openRoom(`ws://127.0.0.1:${bridge.port}/rooms/modlar`, { until: (f) => f.length === 2 }).done;
        ws.close();
        const plain = {
            user_id: '8001',
            unique_id: 'mod_kiz',
            nickname: 'Mod',
            is_moderator: true,
            is_admin: true,
            badges: [{ name: 'Moderator', badge_type: 'moderator' }, { name: 'Level 12' }],
        };
        assert.deepEqual(frames[1].event.user, { ...plain, $dict: plain });
    } finally {
        await bridge.close();
    }
});
