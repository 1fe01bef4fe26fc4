import { getCurrentScope, onScopeDispose, ref, toValue, watch, type MaybeRefOrGetter, type Ref } from 'vue'

/** A text that follows its source after `delayMs`; clearing the source applies at once. */
export function useDebouncedText(source: MaybeRefOrGetter<string | null | undefined>, delayMs = 250): Readonly<Ref<string>> {
  const debounced = ref(toValue(source) ?? '')
  let timer: ReturnType<typeof setTimeout> | undefined
  const cancel = () => {
    if (timer !== undefined) clearTimeout(timer)
    timer = undefined
  }
  watch(
    () => toValue(source) ?? '',
    (value) => {
      cancel()
      if (value === '') {
        debounced.value = ''
        return
      }
      timer = setTimeout(() => {
        timer = undefined
        debounced.value = value
      }, delayMs)
    },
    { flush: 'sync' },
  )
  if (getCurrentScope()) onScopeDispose(cancel)
  return debounced
}
