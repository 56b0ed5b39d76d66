# Addresses of the outside services. Loopback defaults point at our own stand-ins;
# each one can be replaced at run time by the environment variable named beside it.
set(KRV_SERVICE_URL "http://127.0.0.1:8765" CACHE STRING "Maker's web service base address (KRV_SERVICE_URL)")
set(KRV_PRODUCT_URL "http://127.0.0.1:8765/vantro" CACHE STRING "Product page address (KRV_PRODUCT_URL)")
set(KRV_TIKTOK_PROBE_URL "http://127.0.0.1:8766/" CACHE STRING "Second reachability probe (KRV_TIKTOK_PROBE_URL)")
set(KRV_LIVE_URL "bridge" CACHE STRING "Live relay base address (KRV_LIVE_URL); \"bridge\": TikTok's rooms through tools/live-bridge")
set(KRV_VOICE_URL "wss://speech.platform.bing.com/consumer/speech/synthesize/readaloud/edge/v1" CACHE STRING "Neural voice endpoint (KRV_VOICE_URL)")
set(KRV_VOICE_TOKEN "6A5AA1D4EAFF4E9FB37E23D68491D6F4" CACHE STRING "Neural voice client token (KRV_VOICE_TOKEN)")
set(KRV_VOICE_CHROMIUM_VERSION "143.0.3650.75" CACHE STRING "Browser version announced to the voice service")
# The voice component publisher's Ed25519 public key (Base64 of 32 bytes). Updates are
# installed only when their manifest is signed by the matching secret key, which the
# publisher keeps (krv-service voxora keygen makes a pair). Empty: no update is trusted.
set(KRV_UPDATE_PUBLIC_KEY "" CACHE STRING "Voice component update signing key (KRV_UPDATE_PUBLIC_KEY)")
set(KRV_CA_BUNDLE "" CACHE STRING "CA bundle for self-hosted services (KRV_CA_BUNDLE); empty: system store")
