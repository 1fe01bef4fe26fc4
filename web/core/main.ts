import './ui/global.css'
import { boot } from './boot'

void boot()
