# Fixture for the layer check: core/web's libraries link core/toolkit's.
set(TESSALY_AREA_REACHES_toolkit "")
set(TESSALY_AREA_REACHES_web "toolkit")
