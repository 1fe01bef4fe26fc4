// The label of the next event form window: its own, unless a test asked for a live one.
let repeatedLabel = ''
export function repeatLabelForNextFormWindow(label: string): void {
  repeatedLabel = label
}
export function takeRepeatedFormLabel(): { label?: string } {
  const label = repeatedLabel
  repeatedLabel = ''
  return label ? { label } : {}
}
