// Turns the platform client's event objects into the relay protocol's event values
// (docs/live-protocol.md, "The live bridge"). Pure functions: no I/O, no state.

export class SkippedEvent extends Error {}

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function present(v) {
    return v !== undefined && v !== null && v !== '';
}

function first(...values) {
    return values.find(present);
}

// Ids are 64-bit numbers that the client gives as text (or bigint); they stay text so that
// no digit is lost on the way.
function idText(v) {
    if (typeof v === 'bigint') return v.toString();
    if (typeof v === 'number' && Number.isFinite(v)) return String(v);
    if (typeof v === 'string' && v.trim() !== '') return v.trim();
    return undefined;
}

// Counts may arrive as numbers or as 64-bit integers in text.
function toInt(v) {
    if (typeof v === 'bigint') return Number(v);
    if (typeof v === 'number' && Number.isFinite(v)) return Math.trunc(v);
    if (typeof v === 'string' && /^-?\d+$/.test(v.trim())) return Number(v.trim());
    return undefined;
}

function truthyFlag(v) {
    return v === true || v === 1 || v === '1' || v === 'true';
}

// TikTok's badge scene 1 marks the room's admins, whom the streamer's app calls moderators.
const ADMIN_BADGE_SCENE = 1;

function badgeLabel(badge) {
    if (typeof badge === 'string') return badge;
    if (!isObject(badge)) return undefined;
    const label = first(
        badge.name,
        badge.text?.defaultPattern,
        badge.text?.key,
        badge.str?.str,
        typeof badge.str === 'string' ? badge.str : undefined,
    );
    const out = {};
    if (present(label)) out.name = String(label);
    if (badge.sceneType === ADMIN_BADGE_SCENE) out.badge_type = 'moderator';
    return Object.keys(out).length ? out : undefined;
}

function mapBadges(user) {
    const list = Array.isArray(user.badges) ? user.badges : Array.isArray(user.badgeList) ? user.badgeList : [];
    return list.map(badgeLabel).filter((b) => b !== undefined);
}

// The viewer as an object offering its plain map, like the relay's other sources.
export function mapUser(user, identity) {
    const plain = {};
    const userId = idText(first(user.userId, user.id));
    const uniqueId = first(user.uniqueId, user.displayId);
    if (userId !== undefined) plain.user_id = userId;
    if (present(uniqueId)) plain.unique_id = String(uniqueId);
    if (present(user.nickname)) plain.nickname = String(user.nickname);
    if (present(user.secUid)) plain.sec_uid = String(user.secUid);
    if (truthyFlag(user.isModerator) || truthyFlag(identity?.isModeratorOfAnchor)) plain.is_moderator = true;
    if (truthyFlag(user.userAttr?.isAdmin) || truthyFlag(user.userAttr?.isSuperAdmin)) plain.is_admin = true;
    const badges = mapBadges(user);
    if (badges.length) plain.badges = badges;
    return { ...plain, $dict: { ...plain } };
}

// Members every kind carries: the message id (on the event and in `common`) and the viewer.
function baseEvent(data) {
    const event = {};
    const msgId = idText(first(data.common?.msgId, data.msgId));
    if (msgId !== undefined) {
        event.msg_id = msgId;
        event.common = { msg_id: msgId, $dict: { msg_id: msgId } };
    }
    if (isObject(data.user)) {
        const user = mapUser(data.user, data.userIdentity);
        event.user = user;
        if (user.user_id !== undefined) event.user_id = user.user_id;
        if (user.sec_uid !== undefined) event.sec_uid = user.sec_uid;
    }
    return event;
}

function mapComment(data) {
    const text = first(data.comment, data.content);
    if (typeof text !== 'string') throw new SkippedEvent('no comment text');
    return { ...baseEvent(data), comment: text };
}

function mapGift(data) {
    const gift = isObject(data.gift) ? data.gift : {};
    const details = isObject(data.giftDetails) ? data.giftDetails : {};
    const extended = isObject(data.extendedGiftInfo) ? data.extendedGiftInfo : {};
    const giftId = idText(first(data.giftId, gift.id, extended.id));
    const name = first(gift.name, details.giftName, extended.name);
    if (giftId === undefined && !present(name)) throw new SkippedEvent('no gift id or name');
    const type = toInt(first(gift.type, details.giftType, extended.type));
    const repeatCount = toInt(data.repeatCount) ?? 1;
    const repeatEnd = truthyFlag(data.repeatEnd) ? 1 : 0;
    const record = { repeat_count: repeatCount, repeat_end: repeatEnd };
    if (giftId !== undefined) record.id = giftId;
    if (present(name)) record.name = String(name);
    if (type !== undefined) record.type = type;
    const event = {
        ...baseEvent(data),
        gift: record,
        repeat_count: repeatCount,
        repeat_end: repeatEnd,
        // Only combo gifts (type 1) run in streaks; their updates before the end are not final.
        streaking: type === 1 && repeatEnd === 0,
    };
    const total = toInt(first(data.totalCount, data.total_count));
    if (total !== undefined) {
        record.total_count = total;
        event.total_count = total;
    }
    return event;
}

function mapLike(data) {
    const count = toInt(first(data.likeCount, data.count));
    if (count === undefined) throw new SkippedEvent('no like count');
    const event = { ...baseEvent(data), count };
    const total = toInt(first(data.totalLikeCount, data.total));
    if (total !== undefined) event.total = total;
    return event;
}

function mapFollow(data) {
    const event = baseEvent(data);
    const followCount = toInt(data.followCount);
    if (followCount !== undefined) event.follow_count = followCount;
    return event;
}

function mapShare(data) {
    const event = baseEvent(data);
    const shareType = toInt(data.shareType);
    if (shareType !== undefined) event.share_type = shareType;
    return event;
}

function mapSubNotify(data) {
    const event = baseEvent(data);
    const month = toInt(data.subMonth);
    if (month !== undefined) event.sub_month = month;
    for (const [from, to] of [
        ['subscribeType', 'subscribe_type'],
        ['oldSubscribeStatus', 'old_subscribe_status'],
        ['subscribingStatus', 'subscribing_status'],
    ]) {
        if (present(data[from])) event[to] = data[from];
    }
    return event;
}

// The client's event names (its documented `WebcastEvent` values) and the relay kind each
// becomes. Follows and shares come as the client's own `follow` and `share` events, which it
// derives from TikTok's one social message; `social` itself is not listened to.
export const EVENT_KINDS = [
    { event: 'chat', kind: 'comment', map: mapComment },
    { event: 'gift', kind: 'gift', map: mapGift },
    { event: 'like', kind: 'like', map: mapLike },
    { event: 'follow', kind: 'follow', map: mapFollow },
    { event: 'share', kind: 'share', map: mapShare },
    { event: 'subNotify', kind: 'sub_notify', map: mapSubNotify },
];

// The relay frame for one client event; throws SkippedEvent with the reason when the object
// is not an event of that kind.
export function eventFrame(kind, map, data) {
    if (!isObject(data)) throw new SkippedEvent('not an object');
    return { type: 'event', kind, event: map(data) };
}

// The relay's error code for a failed connect, from the client's error classes.
export function errorCode(err) {
    const names = [];
    for (let p = err; p && p !== Object.prototype; p = Object.getPrototypeOf(p)) {
        if (p.constructor?.name) names.push(p.constructor.name);
    }
    if (names.includes('UserOfflineError')) return 'live_not_found';
    if (names.includes('InvalidUniqueIdError')) return 'user_not_found';
    // Every source that resolves a user name to a room failed: there is no such user, unless
    // none of them could be reached at all (each failed with a system error code: ENOTFOUND, ...).
    if (names.includes('InvalidResponseCompositeError') && /room.?id/i.test(String(err?.config?.routeId ?? ''))) {
        const errs = Array.isArray(err.config.requestErrs) ? err.config.requestErrs : [];
        const unreachable = errs.length > 0 && errs.every((e) => /^E[A-Z_]+$/.test(String(e?.code ?? '')));
        return unreachable ? 'network_error' : 'user_not_found';
    }
    const name = names.find((n) => n !== 'Error' && n !== 'Object') ?? 'connect_failed';
    return name
        .replace(/([A-Z]+)([A-Z][a-z])/g, '$1_$2')
        .replace(/([a-z0-9])([A-Z])/g, '$1_$2')
        .toLowerCase();
}
