// Minimal entry until the application core lands: proves the module graph loads.
const marker = document.documentElement
marker.dataset.entryLoaded = 'true'
